#include "fs/batchsettle.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "fs/placefile.h"
#include "fs/readback.h"
#include "fs/together.h"

namespace batchsettle {
namespace {

// 0, or the errno of the flush of the whole file system.
int FlushFileSystem(const CopyRoot& root) { return syncfs(root.fd()) == 0 ? 0 : errno; }

// Files whose names a flush just made durable count as copied, unless it failed.
void Confirm(std::vector<Settled>& results, int flushError, std::vector<Settled>& out) {
    for (Settled& result : results) {
        if (flushError && result.outcome == CopyOutcome::Copied)
            result = {result.tag, CopyOutcome::Failed, TargetFailure(flushError)};
        out.push_back(result);
    }
    results.clear();
}

// The file as it is now, through a descriptor that follows it wherever its name goes.
std::optional<PlacedFile> IdentityOf(int fd) {
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) return std::nullopt;
    return PlacedFile::Of(info);
}

// Gives one file its name; its temporary or nameless file is let go of either way. A file to
// be checked again later is remembered as it is once named (a rename moves its change time).
Settled Place(const CopyRoot& root, Staging* staging, Entry& entry, int folder) {
    Placing placing;
    std::optional<PlacedFile> placed;
    if (entry.temp.isEmpty()) {
        placing = LinkTmpFile(entry.file.get(), folder, entry.name);
    } else {
        if (entry.expected && !entry.file.valid()) {
            std::expected<Fd, int> reopened =
                OpenAt(staging->fd(), entry.temp.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
            if (reopened) entry.file = std::move(*reopened);
        }
        placing = MoveInto(root, staging->fd(), entry.temp, folder, entry.name);
        if (placing.placed == Placed::Done)
            staging->Gone(entry.temp);
        else
            staging->Remove(entry.temp);
    }
    if (entry.expected && placing.placed == Placed::Done) placed = IdentityOf(entry.file.get());
    entry.file = Fd();
    if (placing.placed == Placed::Taken) return {entry.tag, CopyOutcome::Present, {}};
    if (placing.placed == Placed::Failed) {
        // The temporary was written, so the file system takes writes: a refusal now is the name's.
        const Failure failure = entry.temp.isEmpty() ? TargetFailure(placing.error) : NamingFailure(placing.error);
        return {entry.tag, CopyOutcome::Failed, failure};
    }
    Settled copied{entry.tag, CopyOutcome::Copied, {}, entry.expected, {}, placed};
    copied.checkedAtEnd = entry.checkedAtEnd;
    return copied;
}

void Drop(Staging* staging, Entry& entry) {
    entry.file = Fd();
    if (!entry.temp.isEmpty()) staging->Remove(entry.temp);
}

// 0, or the errno of flushing the file. A temporary, closed when it was written, is opened
// again to be flushed: a FUSE driver then has no pending change of the file to write each
// time, which makes the flush several times quicker than through the writer's handle. A file
// to be checked keeps that descriptor, to be read back and told once named through it.
int FlushFile(int staging, Entry& entry) {
    if (entry.temp.isEmpty()) return fsync(entry.file.get()) == 0 ? 0 : errno;
    std::expected<Fd, int> file = OpenAt(staging, entry.temp.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (!file) return file.error();
    if (fsync(file->get()) != 0) return errno;
    if (entry.expected) entry.file = std::move(*file);
    return 0;
}

// Flushes each file on its own, one after another before any takes its name.
void FlushEachFile(Batch& batch, std::vector<std::optional<Settled>>& results) {
    for (size_t i = 0; i < batch.entries.size(); ++i) {
        Entry& entry = batch.entries[i];
        const int error = FlushFile(batch.staging ? batch.staging->fd() : -1, entry);
        if (error == 0) continue;
        Drop(batch.staging, entry);
        results[i] = Settled{entry.tag, CopyOutcome::Failed, TargetFailure(error)};
    }
}

// The failure of a flushed file read back from the device: Mismatch when it differs.
Settled Check(int staging, const Entry& entry) {
    std::expected<Fd, int> temp;  // the temporary opened again when the entry holds no descriptor
    if (!entry.file.valid()) {
        temp = OpenAt(staging, entry.temp.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        if (!temp) return {entry.tag, CopyOutcome::Failed, TargetFailure(temp.error())};
    }
    const std::expected<FileDigest, Failure> back =
        ReadBackWhole(entry.file.valid() ? entry.file.get() : temp->get(), entry.expected->bytes);
    if (!back) return {entry.tag, CopyOutcome::Failed, back.error()};
    if (*back == *entry.expected) return {entry.tag, CopyOutcome::Copied, {}};
    return {entry.tag, CopyOutcome::Failed, {FailKind::Mismatch, 0}, entry.expected, back->head};
}

// Files to be checked are read back before any takes its name, several at once so the device
// has reads queued; one that differs leaves nothing.
void CheckEach(Batch& batch, std::vector<std::optional<Settled>>& results) {
    std::vector<size_t> toCheck;
    for (size_t i = 0; i < batch.entries.size(); ++i) {
        const Entry& entry = batch.entries[i];
        if (!results[i] && entry.expected && !entry.checkedAtEnd) toCheck.push_back(i);
    }
    std::vector<Settled> checked(toCheck.size());
    const int staging = batch.staging ? batch.staging->fd() : -1;
    ForEachTogether(toCheck.size(), kReadersAtOnce,
                    [&](size_t k) { checked[k] = Check(staging, batch.entries[toCheck[k]]); });
    for (size_t k = 0; k < toCheck.size(); ++k) {
        if (checked[k].outcome == CopyOutcome::Copied) continue;
        Drop(batch.staging, batch.entries[toCheck[k]]);
        results[toCheck[k]] = std::move(checked[k]);
    }
}

// Places the entries of one folder, in their order; on FUSE the folder is then flushed, so the
// names are durable before they count.
void PlaceFolder(Batch& batch, const CopyRoot& root, const QByteArray& name, Failure failure,
                 std::vector<std::optional<Settled>>& results) {
    std::expected<Fd, int> folder;  // opened only while nothing failed before
    if (!failure) folder = root.OpenBelow(name, false);
    if (!folder) failure = TargetFailure(folder.error());
    bool placed = false;
    for (size_t i = 0; i < batch.entries.size(); ++i) {
        Entry& entry = batch.entries[i];
        if (results[i] || entry.folder != name) continue;
        if (failure) {
            Drop(batch.staging, entry);
            results[i] = Settled{entry.tag, CopyOutcome::Failed, failure};
            continue;
        }
        results[i] = Place(root, batch.staging, entry, folder->get());
        placed = placed || results[i]->outcome == CopyOutcome::Copied;
    }
    if (!placed || !batch.flushEach || fsync(folder->get()) == 0) return;
    const Failure unflushed = TargetFailure(errno);
    for (size_t i = 0; i < batch.entries.size(); ++i)
        if (batch.entries[i].folder == name && results[i]->outcome == CopyOutcome::Copied)
            results[i] = Settled{results[i]->tag, CopyOutcome::Failed, unflushed};
}

}  // namespace

void FlushNames(const CopyRoot& root, std::vector<Settled>& unconfirmed, std::vector<Settled>& out) {
    if (!unconfirmed.empty()) Confirm(unconfirmed, FlushFileSystem(root), out);
}

void Settle(Batch& batch, const CopyRoot& root, std::vector<Settled>& unconfirmed, std::vector<Settled>& out,
            const std::function<void()>& flushed) {
    // One flush: the bytes of this batch's files, and the names of the batch before. On FUSE
    // it would reach nothing; each file and folder was flushed on its own.
    const bool flushAll = !batch.flushEach && (!batch.entries.empty() || !unconfirmed.empty());
    const int flushError = flushAll ? FlushFileSystem(root) : 0;
    Confirm(unconfirmed, flushError, out);
    if (batch.entries.empty()) return;

    Failure failure = flushError ? TargetFailure(flushError) : Failure{};
    if (!failure && !root.StillAtPath()) failure = {FailKind::DriveGone, ENODEV};
    // Folder by folder, each in the order its files were added: that is the order a FAT
    // folder then holds them in.
    std::vector<std::optional<Settled>> results(batch.entries.size());
    if (!failure && batch.flushEach) FlushEachFile(batch, results);
    if (flushed) flushed();
    if (!failure) CheckEach(batch, results);
    for (size_t i = 0; i < batch.entries.size(); ++i)
        if (!results[i]) PlaceFolder(batch, root, batch.entries[i].folder, failure, results);
    std::vector<Settled> placed;
    for (const std::optional<Settled>& result : results) placed.push_back(*result);
    batch.entries.clear();

    if (batch.flushEach)
        Confirm(placed, 0, out);
    else if (batch.last)
        Confirm(placed, FlushFileSystem(root), out);
    else
        unconfirmed = std::move(placed);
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
        unsettled_ += int(batch.entries.size());
        batch_ = std::move(batch);
        settled_ = false;
        flushed_ = false;
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    changed_.notify_all();
}

void Settler::WaitFlushed() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !batch_ || flushed_ || settled_; });
}

bool Settler::Take(bool wait) {
    std::unique_lock lock(mutex_);
    if (!batch_ || (!settled_ && !wait)) return false;
    changed_.wait(lock, [this] { return settled_; });
    batch_.reset();
    return true;
}

std::vector<Settled> Settler::TakeSettled() {
    const std::lock_guard lock(mutex_);
    unsettled_ -= int(out_.size());
    return std::exchange(out_, {});
}

void Settler::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (unconfirmed_.empty() || quit_)
            changed_.wait(lock, [this] { return Due(); });
        else
            changed_.wait_for(lock, lateFlush_, [this] { return Due(); });
        std::vector<Settled> out;
        const bool work = batch_ && !settled_;
        lock.unlock();
        const auto flushed = [this] {
            {
                const std::lock_guard flushedLock(mutex_);
                flushed_ = true;
            }
            changed_.notify_all();
        };
        if (work)
            Settle(*batch_, *root_, unconfirmed_, out, flushed);
        else
            FlushNames(*root_, unconfirmed_, out);  // none came in time, or the end
        lock.lock();
        out_.insert(out_.end(), out.begin(), out.end());
        if (work) settled_ = true;
        changed_.notify_all();
        if (quit_ && !(batch_ && !settled_) && unconfirmed_.empty()) return;
    }
}

}  // namespace batchsettle
