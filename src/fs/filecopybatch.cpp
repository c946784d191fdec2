#include <QHashFunctions>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <map>
#include <unordered_set>
#include <vector>

#include "fs/batchsettle.h"
#include "fs/filecopy.h"
#include "fs/fillfile.h"
#include "fs/foldercache.h"
#include "fs/foldernames.h"
#include "fs/readback.h"
#include "fs/staging.h"

namespace {

using Clock = std::chrono::steady_clock;

// Few folders stay open per destination (see FolderCache).
constexpr size_t kOpenFolders = 4;
// Files written nameless stay open until their batch is settled. Where a batch may hold fewer
// open than this, batches would be so small that their flushes cost more than naming files in
// the staging folder does.
constexpr int kFewestNameless = 64;
// A FUSE driver finds a name by reading its folder from the start (exfat-fuse does), so there
// a batch holds few files: the staging folder stays short for each file made and moved out of
// it. Measured with exfat-fuse, 5,000 files of 16 KiB: 5.1 s in batches of 4,096 files, 3.2 s
// in batches of 256, 3.3 s in batches of 64.
constexpr int kMostFilesFlushedEach = 256;

// 0 when nothing of that name is in the folder, EEXIST when anything is (a link included),
// another errno when the lookup itself fails.
int LookUp(int folder, const QByteArray& name) {
    struct stat info;
    if (fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return errno == ENOENT ? 0 : errno;
}

bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

QByteArray KeyOf(const QByteArray& folder, const QByteArray& name) { return folder + '/' + name; }

}  // namespace

// Files are written here while the batch before them is settled on the settler's thread.
struct CopyBatch::State {
    State(std::shared_ptr<const CopyRoot> root, Limits limits, CopyControl control)
        : root(root),
          limits(limits),
          control(std::move(control)),
          folders(root, kOpenFolders),
          settler(root, limits.age) {}

    std::shared_ptr<const CopyRoot> root;
    Limits limits;
    CopyControl control;
    FolderCache folders;
    std::map<QByteArray, FolderNames> listed;  // each folder as it was when first written to
    std::unique_ptr<Staging> staging;          // made for the first file written there
    Failure stagingFailure;
    std::vector<batchsettle::Entry> entries;
    std::unordered_set<QByteArray> claimed;  // names taken by this batch's entries
    qint64 bytes = 0;
    int openFiles = 0;
    Clock::time_point oldest;
    // The batch being settled: its bytes, and the names it takes.
    std::unordered_set<QByteArray> settlingClaimed;
    qint64 settlingBytes = 0;
    qint64 cleared = 0;  // bytes killed copies had left in the staging folder
    bool handedAny = false;
    bool handedLast = false;       // the names given so far are flushed: nothing waits for a flush
    batchsettle::Settler settler;  // last: done with the staging folder before it goes

    bool FlushEach() const { return limits.flushEachFile || root->FlushEachFile(); }
    bool Due() const;
    void HandOff(bool last);
    void TakeBack(bool wait);
    Staging* StagingPlace();
    CopyResult Write(const OpenedSource& source, int folder, batchsettle::Entry& entry);
    CopyResult WriteNameless(const OpenedSource& source, int folder, batchsettle::Entry& entry);
    CopyResult WriteStaged(const OpenedSource& source, batchsettle::Entry& entry);
    Fingerprint* Fingerprinted(Fingerprint& fingerprint) { return limits.verify ? &fingerprint : nullptr; }
    CopyControl ControlDuringFile(const OpenedSource& source, Fingerprint* fingerprint);
    void Clear();
};

bool CopyBatch::State::Due() const {
    if (entries.empty()) return false;
    const int files = FlushEach() ? std::min(limits.files, kMostFilesFlushedEach) : limits.files;
    return int(entries.size()) >= files || bytes >= limits.bytes || openFiles >= limits.openFiles ||
           Clock::now() - oldest >= limits.age;
}

// Gives the pending files to the settler, once it is done with the batch before. The last
// batch flushes the names given at once, even when it holds no file.
void CopyBatch::State::HandOff(bool last) {
    if (entries.empty() && (!last || handedLast || !handedAny)) return;
    TakeBack(true);
    batchsettle::Batch batch;
    batch.entries = std::exchange(entries, {});
    batch.last = last;
    batch.flushEach = FlushEach();
    batch.staging = staging.get();
    handedLast = last;
    handedAny = true;
    settlingBytes = std::exchange(bytes, 0);
    settlingClaimed = std::exchange(claimed, {});
    openFiles = 0;
    const bool flushEach = batch.flushEach;
    settler.Start(std::move(batch));
    // A FUSE driver's flush may write out all it holds (exfat-fuse does): files written
    // meanwhile would make each file's flush write again, several times slower in all. Once
    // the batch is flushed it is read back and named while the next files are written.
    if (flushEach) settler.WaitFlushed();
}

// The settler is done with the batch given last: its names are given.
void CopyBatch::State::TakeBack(bool wait) {
    if (!settler.Take(wait)) return;
    settlingClaimed.clear();
    settlingBytes = 0;
}

Staging* CopyBatch::State::StagingPlace() {
    if (!staging && !stagingFailure) {
        std::expected<std::unique_ptr<Staging>, Failure> opened = Staging::Open(root);
        if (opened)
            staging = std::move(*opened);
        else
            stagingFailure = opened.error();
    }
    return staging.get();
}

// While a long file is written, the files written before it still reach their names on time.
CopyControl CopyBatch::State::ControlDuringFile(const OpenedSource& source, Fingerprint* fingerprint) {
    CopyControl during = control;
    during.fingerprint = fingerprint;
    during.fromDevice = source.info.st_dev;
    during.toDevice = root->device();
    during.toFuse = root->FlushEachFile();
    during.progress = [this](qint64 done) {
        if (control.progress) control.progress(done);
        if (Due()) HandOff(false);
    };
    return during;
}

CopyResult CopyBatch::State::WriteNameless(const OpenedSource& source, int folder, batchsettle::Entry& entry) {
    const unsigned mode = source.info.st_mode & 0777;
    // A file to be checked is read back through the same descriptor.
    const int access = limits.verify ? O_RDWR : O_WRONLY;
    std::expected<Fd, int> out = OpenAt(folder, ".", O_TMPFILE | access, mode);
    // The batch's own open files are let go of by settling it, then the file is tried again.
    if (!out && OutOfDescriptors(out.error()) && openFiles > 0) {
        HandOff(false);
        TakeBack(true);
        out = OpenAt(folder, ".", O_TMPFILE | access, mode);
    }
    if (!out) return {CopyOutcome::Failed, TargetFailure(out.error())};
    Fingerprint fingerprint(source.info.st_size);
    const Filled filled = FillFile(source, out->get(), false, ControlDuringFile(source, Fingerprinted(fingerprint)));
    if (filled.stopped) return {CopyOutcome::Stopped, {}};
    if (filled.failure) return {CopyOutcome::Failed, filled.failure};
    if (limits.verify) entry.expected = fingerprint.Value();
    entry.file = std::move(*out);
    ++openFiles;
    return {CopyOutcome::Copied, {}};
}

CopyResult CopyBatch::State::WriteStaged(const OpenedSource& source, batchsettle::Entry& entry) {
    Staging* place = StagingPlace();
    if (!place) return {CopyOutcome::Failed, stagingFailure};
    const QByteArray temp = place->NextTemp();
    std::expected<Fd, int> out =
        OpenAt(place->fd(), temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK,
               source.info.st_mode & 0777);
    if (!out) {
        place->Gone(temp);  // never made: whatever has its name is not ours
        return {CopyOutcome::Failed, TargetFailure(out.error())};
    }
    Fingerprint fingerprint(source.info.st_size);
    Filled filled = FillFile(source, out->get(), false, ControlDuringFile(source, Fingerprinted(fingerprint)));
    // Write errors may show up only when the file is closed.
    const int closed = out->Close();
    if (!filled.failure && !filled.stopped && closed) filled.failure = TargetFailure(closed);
    if (filled.stopped || filled.failure) {
        place->Remove(temp);
        return filled.stopped ? CopyResult{CopyOutcome::Stopped, {}} : CopyResult{CopyOutcome::Failed, filled.failure};
    }
    entry.temp = temp;
    if (limits.verify) entry.expected = fingerprint.Value();
    // Flushed on its own, a file to be checked is opened again and held so until it is named.
    if (limits.verify && FlushEach()) ++openFiles;
    return {CopyOutcome::Copied, {}};
}

CopyResult CopyBatch::State::Write(const OpenedSource& source, int folder, batchsettle::Entry& entry) {
    const bool nameless = limits.openFiles >= kFewestNameless && root->OffersTmpFile();
    return nameless ? WriteNameless(source, folder, entry) : WriteStaged(source, entry);
}

// Files not handed over leave nothing; names already given still get their flush when the
// settler ends.
void CopyBatch::State::Clear() {
    TakeBack(true);
    for (batchsettle::Entry& entry : entries) {
        entry.file = Fd();
        if (!entry.temp.isEmpty()) staging->Remove(entry.temp);
    }
    entries.clear();
}

CopyBatch::CopyBatch(std::shared_ptr<const CopyRoot> root) : CopyBatch(std::move(root), Limits{}) {}

CopyBatch::CopyBatch(std::shared_ptr<const CopyRoot> root, Limits limits, CopyControl control)
    : state_(std::make_unique<State>(root, limits, std::move(control))) {
    state_->cleared = ClearAbandoned(*root);
}

qint64 CopyBatch::Cleared() const { return state_->cleared; }

CopyBatch::~CopyBatch() { state_->Clear(); }

CopyResult CopyBatch::Add(const SourceFile& source, const QByteArray& folder, const QByteArray& name, quint64 tag) {
    State& s = *state_;
    const std::expected<int, int> into = s.folders.Get(folder);
    if (!into) return {CopyOutcome::Failed, TargetFailure(into.error())};
    QByteArray key = KeyOf(folder, name);
    if (s.claimed.contains(key) || s.settlingClaimed.contains(key)) return {CopyOutcome::Present, {}};
    // Looked up before anything is made, so a file already on a read-only stick is there; a
    // name the folder did not hold when it was listed needs no look-up of its own.
    auto listing = s.listed.find(folder);
    if (listing == s.listed.end()) listing = s.listed.emplace(folder, FolderNames::Of(*into)).first;
    const int look = listing->second.MayHold(name) ? LookUp(*into, name) : 0;
    if (look == EEXIST) return {CopyOutcome::Present, {}};
    if (look != 0) return {CopyOutcome::Failed, TargetFailure(look)};
    const std::expected<OpenedSource, Failure> opened = OpenSource(source);
    if (!opened) return {CopyOutcome::Failed, opened.error()};
    batchsettle::Entry entry{folder, name, {}, Fd(), tag, {}};
    const CopyResult written = s.Write(*opened, *into, entry);
    if (written.outcome != CopyOutcome::Copied) return written;
    entry.checkedAtEnd = entry.expected && s.limits.endsReadAtEnd && entry.expected->bytes <= kWholeAtEndBytes;
    if (s.entries.empty()) s.oldest = Clock::now();
    s.handedLast = false;
    s.entries.push_back(std::move(entry));
    s.claimed.insert(std::move(key));
    listing->second.Add(name);  // so that a later file of that name is looked up
    s.bytes += source.bytes;
    return written;
}

void CopyBatch::Release(const QByteArray& folder) { state_->folders.Close(folder); }

int CopyBatch::Pending() const { return int(state_->entries.size()) + state_->settler.Unsettled(); }

qint64 CopyBatch::PendingBytes() const { return state_->bytes + state_->settlingBytes; }

bool CopyBatch::Due() const { return state_->Due(); }

void CopyBatch::SettleDue() {
    if (state_->Due()) state_->HandOff(false);
}

void CopyBatch::Settle() {
    state_->HandOff(true);
    state_->TakeBack(true);
}

std::vector<Settled> CopyBatch::TakeSettled() {
    state_->TakeBack(false);
    return state_->settler.TakeSettled();
}
