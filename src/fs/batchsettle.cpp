#include "fs/batchsettle.h"

#include <cerrno>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "fs/filestage.h"

namespace batchsettle {
namespace {

using filestage::Move;

// The folder a path names now is still the one the temporaries were written into: a stick
// pulled and another mounted in its place must not receive them.
bool StillAt(const Folder& folder) {
    struct stat info;
    return stat(folder.path.constData(), &info) == 0 && info.st_dev == folder.dev && info.st_ino == folder.ino;
}

// One flush per file system. syncfs reports write errors seen since the descriptor it is
// given was opened; the earliest opened folder of a device is opened before any of its files
// were written. A device whose flush fails makes all its folders unusable.
void SyncDevices(Batch& batch, bool onlyWithMoves) {
    std::set<size_t> wanted;
    for (const Entry& entry : batch.entries)
        if (!onlyWithMoves || entry.moved) wanted.insert(entry.folder);
    std::map<dev_t, int> synced;
    for (size_t i = 0; i < batch.folders.size(); ++i) {
        Folder& folder = batch.folders[i];
        if (!wanted.contains(i) || !folder.usable) continue;
        auto found = synced.find(folder.dev);
        if (found == synced.end()) found = synced.emplace(folder.dev, syncfs(folder.fd) == 0 ? 0 : errno).first;
        folder.usable = found->second == 0;
        if (!folder.usable) folder.error = found->second;
    }
}

void MoveIntoPlace(Batch& batch, Entry& entry) {
    const Folder& folder = batch.folders[entry.folder];
    const Move move = folder.usable ? filestage::MoveNoReplace(folder.fd, entry.temp, entry.name) : Move::Failed;
    const int error = folder.usable ? errno : folder.error;
    if (move != Move::Moved) filestage::RemoveTemp(folder.fd, entry.temp);
    if (move == Move::Failed) entry.failure = TargetFailure(error);
    entry.moved = move == Move::Moved;
    if (move == Move::Taken) batch.settled.push_back({entry.tag, CopyOutcome::Present, {}});
}

}  // namespace

void Settle(Batch& batch) {
    if (batch.entries.empty()) return;
    for (Folder& folder : batch.folders)
        if (folder.usable && !StillAt(folder)) folder.usable = false, folder.error = ENODEV;
    SyncDevices(batch, false);
    for (Entry& entry : batch.entries) MoveIntoPlace(batch, entry);
    // The new names are durable only once their file systems are flushed again.
    SyncDevices(batch, true);
    for (const Entry& entry : batch.entries) {
        const Folder& folder = batch.folders[entry.folder];
        if (entry.moved && folder.usable)
            batch.settled.push_back({entry.tag, CopyOutcome::Copied, {}});
        else if (entry.moved)
            batch.settled.push_back({entry.tag, CopyOutcome::Failed, TargetFailure(folder.error)});
        else if (entry.failure)
            batch.settled.push_back({entry.tag, CopyOutcome::Failed, entry.failure});
    }
}

Settler::~Settler() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Settler::Start(Batch batch) {
    {
        const std::lock_guard lock(mutex_);
        batch_ = std::move(batch);
        settled_ = false;
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
}

std::optional<Batch> Settler::Take(bool wait) {
    std::unique_lock lock(mutex_);
    if (!batch_ || (!settled_ && !wait)) return std::nullopt;
    changed_.wait(lock, [this] { return settled_; });
    std::optional<Batch> done = std::move(batch_);
    batch_.reset();
    return done;
}

void Settler::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || (batch_ && !settled_); });
        if (!batch_ || settled_) return;
        lock.unlock();
        Settle(*batch_);
        lock.lock();
        settled_ = true;
        changed_.notify_all();
    }
}

}  // namespace batchsettle
