#include <cerrno>
#include <map>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "platform/filecopy.h"
#include "platform/filestage.h"

using namespace filestage;

namespace {

// A target folder, opened once for every file of the batch that goes there.
struct Folder {
    QByteArray path;
    Fd fd;
    dev_t dev = 0;
    ino_t ino = 0;
    bool usable = true;
};

struct Entry {
    size_t folder = 0;
    QByteArray temp;
    QByteArray name;
    qint64 bytes = 0;
    bool moved = false;
};

// The folder a path names now is still the one the temporaries were written into: a stick
// pulled and another mounted in its place must not receive them.
bool StillAt(const Folder& folder) {
    struct stat info;
    return stat(folder.path.constData(), &info) == 0 && info.st_dev == folder.dev && info.st_ino == folder.ino;
}

}  // namespace

struct CopyBatch::State {
    std::vector<Folder> folders;
    std::vector<Entry> entries;
    std::set<std::tuple<dev_t, ino_t, QByteArray>> claimed;
    qint64 bytes = 0;

    std::optional<size_t> FolderFor(const QByteArray& path);
    bool SyncDevices(bool onlyWithMoves);
    void Settle(Tally& tally);
    void Clear();
};

std::optional<size_t> CopyBatch::State::FolderFor(const QByteArray& path) {
    for (size_t i = 0; i < folders.size(); ++i)
        if (folders[i].path == path) return i;
    Folder folder;
    folder.path = path;
    folder.fd = OpenWritableFolder(path);
    struct stat info;
    if (!folder.fd.valid() || fstat(folder.fd.get(), &info) != 0) return std::nullopt;
    folder.dev = info.st_dev;
    folder.ino = info.st_ino;
    folders.push_back(std::move(folder));
    return folders.size() - 1;
}

// One flush per file system. syncfs reports write errors seen since the descriptor it is
// given was opened; the earliest opened folder of a device is opened before any of its files
// were written. A device whose flush fails makes all its folders unusable.
bool CopyBatch::State::SyncDevices(bool onlyWithMoves) {
    std::set<size_t> wanted;
    for (const Entry& entry : entries)
        if (!onlyWithMoves || entry.moved) wanted.insert(entry.folder);
    std::map<dev_t, bool> synced;
    bool all = true;
    for (size_t i = 0; i < folders.size(); ++i) {
        Folder& folder = folders[i];
        if (!wanted.contains(i) || !folder.usable) continue;
        auto found = synced.find(folder.dev);
        if (found == synced.end()) found = synced.emplace(folder.dev, syncfs(folder.fd.get()) == 0).first;
        folder.usable = found->second;
        all = all && found->second;
    }
    return all;
}

void CopyBatch::State::Settle(Tally& tally) {
    for (Folder& folder : folders) folder.usable = StillAt(folder);
    SyncDevices(false);
    for (Entry& entry : entries) {
        const Folder& folder = folders[entry.folder];
        const Move move = folder.usable ? MoveNoReplace(folder.fd.get(), entry.temp, entry.name) : Move::Failed;
        if (move != Move::Moved) RemoveTemp(folder.fd.get(), entry.temp);
        if (move == Move::Taken) ++tally.present;
        if (move == Move::Failed) ++tally.failed;
        entry.moved = move == Move::Moved;
    }
    // The new names are durable only once their file systems are flushed again.
    SyncDevices(true);
    for (Entry& entry : entries) {
        if (!entry.moved) continue;
        if (folders[entry.folder].usable)
            ++tally.copied;
        else
            ++tally.failed;
    }
}

void CopyBatch::State::Clear() {
    for (const Entry& entry : entries)
        if (!entry.moved) RemoveTemp(folders[entry.folder].fd.get(), entry.temp);
    entries.clear();
    claimed.clear();
    folders.clear();
    bytes = 0;
}

CopyBatch::CopyBatch() : state_(std::make_unique<State>()) {}

CopyBatch::~CopyBatch() { state_->Clear(); }

CopyOutcome CopyBatch::Add(const QByteArray& source, const QByteArray& target) {
    const auto [folderPath, name] = SplitPath(target);
    if (name.isEmpty()) return CopyOutcome::Failed;
    const std::optional<size_t> index = state_->FolderFor(folderPath);
    if (!index) return CopyOutcome::Failed;
    const Folder& folder = state_->folders[*index];
    auto key = std::make_tuple(folder.dev, folder.ino, name);
    if (state_->claimed.contains(key)) return CopyOutcome::Present;
    const int look = LookUp(folder.fd.get(), name);
    if (look != 0) return look == EEXIST ? CopyOutcome::Present : CopyOutcome::Failed;
    std::optional<Temp> temp = WriteTemp(source, folder.fd.get(), false);
    if (!temp) return CopyOutcome::Failed;
    state_->entries.push_back({*index, temp->name, name, temp->bytes, false});
    state_->claimed.insert(std::move(key));
    state_->bytes += temp->bytes;
    return CopyOutcome::Copied;
}

int CopyBatch::Pending() const { return int(state_->entries.size()); }

qint64 CopyBatch::PendingBytes() const { return state_->bytes; }

CopyBatch::Tally CopyBatch::Commit() {
    Tally tally;
    state_->Settle(tally);
    state_->Clear();
    return tally;
}
