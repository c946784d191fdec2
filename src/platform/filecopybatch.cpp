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

using Clock = std::chrono::steady_clock;

// A target folder, opened once for every file of the batch that goes there, and claimed
// for the batch's temporaries.
struct Folder {
    QByteArray path;
    Fd fd;
    std::optional<FolderClaim> claim;  // after fd: released before the folder closes
    dev_t dev = 0;
    ino_t ino = 0;
    bool usable = true;
    int error = 0;  // why not usable
};

struct Entry {
    size_t folder = 0;
    QByteArray temp;
    QByteArray name;
    qint64 bytes = 0;
    quint64 tag = 0;
    bool moved = false;
    Failure failure;
};

// The folder a path names now is still the one the temporaries were written into: a stick
// pulled and another mounted in its place must not receive them.
bool StillAt(const Folder& folder) {
    struct stat info;
    return stat(folder.path.constData(), &info) == 0 && info.st_dev == folder.dev && info.st_ino == folder.ino;
}

// Opens and claims a folder, first clearing what interrupted copies left there.
int OpenInto(Folder& folder) {
    folder.fd = OpenWritableFolder(folder.path);
    struct stat info;
    if (!folder.fd.valid() || fstat(folder.fd.get(), &info) != 0) return errno;
    folder.dev = info.st_dev;
    folder.ino = info.st_ino;
    RemoveStaleTemps(folder.fd.get());
    int error = 0;
    folder.claim = FolderClaim::Take(folder.fd.get(), error);
    folder.usable = true;
    return folder.claim ? 0 : error;
}

}  // namespace

struct CopyBatch::State {
    Limits limits;
    CopyControl control;
    std::vector<Folder> folders;
    std::vector<Entry> entries;
    std::set<std::tuple<dev_t, ino_t, QByteArray>> claimed;
    std::vector<Settled> settled;
    qint64 bytes = 0;
    Clock::time_point oldest;

    std::optional<size_t> FolderFor(const QByteArray& path, int& error);
    bool Due() const;
    bool SyncDevices(bool onlyWithMoves);
    void Settle(bool release);
    void Clear();
};

std::optional<size_t> CopyBatch::State::FolderFor(const QByteArray& path, int& error) {
    size_t i = 0;
    while (i < folders.size() && folders[i].path != path) ++i;
    if (i == folders.size()) {
        folders.emplace_back();
        folders.back().path = path;
        error = OpenInto(folders.back());
    } else if (!folders[i].usable && !entries.empty()) {
        // Files of it still wait to settle: they must fail first, as their folder did.
        error = folders[i].error;
    } else if (!folders[i].usable) {
        folders[i].claim.reset();
        error = OpenInto(folders[i]);
    } else if (!folders[i].claim) {
        folders[i].claim = FolderClaim::Take(folders[i].fd.get(), error);
    }
    if (error == 0) return i;
    folders[i].usable = false;
    folders[i].error = error;
    return std::nullopt;
}

bool CopyBatch::State::Due() const {
    if (entries.empty()) return false;
    return int(entries.size()) >= limits.files || bytes >= limits.bytes || Clock::now() - oldest >= limits.age;
}

// One flush per file system. syncfs reports write errors seen since the descriptor it is
// given was opened; the earliest opened folder of a device is opened before any of its files
// were written. A device whose flush fails makes all its folders unusable.
bool CopyBatch::State::SyncDevices(bool onlyWithMoves) {
    std::set<size_t> wanted;
    for (const Entry& entry : entries)
        if (!onlyWithMoves || entry.moved) wanted.insert(entry.folder);
    std::map<dev_t, int> synced;
    bool all = true;
    for (size_t i = 0; i < folders.size(); ++i) {
        Folder& folder = folders[i];
        if (!wanted.contains(i) || !folder.usable) continue;
        auto found = synced.find(folder.dev);
        if (found == synced.end()) found = synced.emplace(folder.dev, syncfs(folder.fd.get()) == 0 ? 0 : errno).first;
        folder.usable = found->second == 0;
        if (!folder.usable) folder.error = found->second;
        all = all && folder.usable;
    }
    return all;
}

// Released claims take their lock files away; a claim whose temporary is being written
// meanwhile is kept.
void CopyBatch::State::Settle(bool release) {
    if (entries.empty()) return;
    for (Folder& folder : folders)
        if (folder.usable && !StillAt(folder)) folder.usable = false, folder.error = ENODEV;
    SyncDevices(false);
    for (Entry& entry : entries) {
        const Folder& folder = folders[entry.folder];
        const Move move = folder.usable ? MoveNoReplace(folder.fd.get(), entry.temp, entry.name) : Move::Failed;
        const int error = folder.usable ? errno : folder.error;
        if (move != Move::Moved) RemoveTemp(folder.fd.get(), entry.temp);
        if (move == Move::Failed) entry.failure = TargetFailure(error);
        entry.moved = move == Move::Moved;
        if (move == Move::Taken) settled.push_back({entry.tag, CopyOutcome::Present, {}});
    }
    // The new names are durable only once their file systems are flushed again.
    SyncDevices(true);
    for (const Entry& entry : entries) {
        const Folder& folder = folders[entry.folder];
        if (entry.moved && folder.usable)
            settled.push_back({entry.tag, CopyOutcome::Copied, {}});
        else if (entry.moved)
            settled.push_back({entry.tag, CopyOutcome::Failed, TargetFailure(folder.error)});
        else if (entry.failure)
            settled.push_back({entry.tag, CopyOutcome::Failed, entry.failure});
    }
    entries.clear();
    claimed.clear();
    bytes = 0;
    for (Folder& folder : folders)
        if (release || !folder.usable) folder.claim.reset();
}

void CopyBatch::State::Clear() {
    for (const Entry& entry : entries)
        if (!entry.moved) RemoveTemp(folders[entry.folder].fd.get(), entry.temp);
    entries.clear();
    claimed.clear();
    folders.clear();
    bytes = 0;
}

CopyBatch::CopyBatch() : CopyBatch(Limits{}) {}

CopyBatch::CopyBatch(Limits limits, CopyControl control) : state_(std::make_unique<State>()) {
    state_->limits = limits;
    state_->control = std::move(control);
}

CopyBatch::~CopyBatch() { state_->Clear(); }

CopyResult CopyBatch::Add(const QByteArray& source, const QByteArray& target, quint64 tag) {
    State& s = *state_;
    const auto [folderPath, name] = SplitPath(target);
    if (name.isEmpty()) return {CopyOutcome::Failed, {FailKind::Other, EINVAL}};
    int error = 0;
    const std::optional<size_t> index = s.FolderFor(folderPath, error);
    if (!index) return {CopyOutcome::Failed, TargetFailure(error)};
    Folder& folder = s.folders[*index];
    auto key = std::make_tuple(folder.dev, folder.ino, name);
    if (s.claimed.contains(key)) return {CopyOutcome::Present, {}};
    const int look = LookUp(folder.fd.get(), name);
    if (look == EEXIST) return {CopyOutcome::Present, {}};
    if (look != 0) return {CopyOutcome::Failed, TargetFailure(look)};
    // Files already written reach their names on time even while a long one is written.
    CopyControl control = s.control;
    control.progress = [&s](qint64 bytes) {
        if (s.control.progress) s.control.progress(bytes);
        if (s.Due()) s.Settle(false);
    };
    const Staged staged = WriteTemp(source, folder.fd.get(), folder.claim->NextTempName(), false, control);
    if (staged.stopped) return {CopyOutcome::Stopped, {}};
    if (!staged.temp) return {CopyOutcome::Failed, staged.failure};
    if (s.entries.empty()) s.oldest = Clock::now();
    s.entries.push_back({*index, staged.temp->name, name, staged.temp->bytes, tag, false, {}});
    s.claimed.insert(std::move(key));
    s.bytes += staged.temp->bytes;
    return {CopyOutcome::Copied, {}};
}

int CopyBatch::Pending() const { return int(state_->entries.size()); }

qint64 CopyBatch::PendingBytes() const { return state_->bytes; }

bool CopyBatch::Due() const { return state_->Due(); }

void CopyBatch::Settle() { state_->Settle(true); }

std::vector<CopyBatch::Settled> CopyBatch::TakeSettled() { return std::exchange(state_->settled, {}); }

CopyBatch::Tally CopyBatch::Commit() {
    Settle();
    Tally tally;
    for (const Settled& settled : TakeSettled()) {
        tally.copied += settled.outcome == CopyOutcome::Copied;
        tally.present += settled.outcome == CopyOutcome::Present;
        tally.failed += settled.outcome == CopyOutcome::Failed;
    }
    return tally;
}
