#include <cerrno>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "fs/batchsettle.h"
#include "fs/filecopy.h"
#include "fs/filestage.h"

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

using Key = std::tuple<dev_t, ino_t, QByteArray>;

}  // namespace

// Files are written here while the batch before them is settled on the settler's thread.
struct CopyBatch::State {
    Limits limits;
    CopyControl control;
    std::vector<Folder> folders;
    std::vector<batchsettle::Entry> entries;
    std::set<Key> claimed;
    qint64 bytes = 0;
    Clock::time_point oldest;
    // The batch being settled: how many files and bytes, and the names it claims.
    std::set<Key> settlingClaimed;
    int settling = 0;
    qint64 settlingBytes = 0;
    std::vector<Settled> settled;
    batchsettle::Settler settler;  // after folders: done with their descriptors before they close

    std::optional<size_t> FolderFor(const QByteArray& path, int& error);
    bool Due() const;
    void HandOff();
    void TakeBack(bool wait);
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
        TakeBack(true);  // the batch being settled still uses the old descriptor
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

// Gives the pending files to the settler, once it is done with the batch before.
void CopyBatch::State::HandOff() {
    if (entries.empty()) return;
    TakeBack(true);
    batchsettle::Batch batch;
    for (const Folder& folder : folders)
        batch.folders.push_back({folder.path, folder.fd.get(), folder.dev, folder.ino, folder.usable, folder.error});
    batch.entries = std::exchange(entries, {});
    settling = int(batch.entries.size());
    settlingBytes = std::exchange(bytes, 0);
    settlingClaimed = std::exchange(claimed, {});
    settler.Start(std::move(batch));
}

// What the settler found out: the files' outcomes, and the folders it found unusable.
void CopyBatch::State::TakeBack(bool wait) {
    std::optional<batchsettle::Batch> done = settler.Take(wait);
    if (!done) return;
    for (size_t i = 0; i < done->folders.size(); ++i) {
        if (done->folders[i].usable || !folders[i].usable) continue;
        folders[i].usable = false;
        folders[i].error = done->folders[i].error;
    }
    settled.insert(settled.end(), std::make_move_iterator(done->settled.begin()),
                   std::make_move_iterator(done->settled.end()));
    settlingClaimed.clear();
    settling = 0;
    settlingBytes = 0;
}

// Released claims take their lock files away; a claim whose temporary is being written
// meanwhile is kept.
void CopyBatch::State::Settle(bool release) {
    HandOff();
    TakeBack(true);
    for (Folder& folder : folders)
        if (release || !folder.usable) folder.claim.reset();
}

void CopyBatch::State::Clear() {
    TakeBack(true);
    for (const batchsettle::Entry& entry : entries) RemoveTemp(folders[entry.folder].fd.get(), entry.temp);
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
    if (s.claimed.contains(key) || s.settlingClaimed.contains(key)) return {CopyOutcome::Present, {}};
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

int CopyBatch::Pending() const { return int(state_->entries.size()) + state_->settling; }

qint64 CopyBatch::PendingBytes() const { return state_->bytes + state_->settlingBytes; }

bool CopyBatch::Due() const { return state_->Due(); }

void CopyBatch::SettleDue() {
    if (state_->Due()) state_->HandOff();
}

void CopyBatch::Settle() { state_->Settle(true); }

std::vector<CopyBatch::Settled> CopyBatch::TakeSettled() {
    state_->TakeBack(false);
    return std::exchange(state_->settled, {});
}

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
