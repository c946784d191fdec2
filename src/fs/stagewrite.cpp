#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fs/filestage.h"
#include "fs/writeall.h"

namespace filestage {
namespace {

using Clock = std::chrono::steady_clock;

// Chunks start small, so a slow stick still shows progress several times a second, and
// grow while they are quick, so a fast disk is not slowed by many small calls.
constexpr qint64 kFirstChunk = qint64(256) << 10;
constexpr qint64 kLargestChunk = qint64(16) << 20;
constexpr auto kQuickChunk = std::chrono::milliseconds(50);

// Files at least this large start their write-back at once, so the disk works while the
// next file is read; for small ones that call costs more than it saves.
constexpr qint64 kWriteBehindBytes = qint64(1) << 20;

enum class Way { Range, Sendfile, ReadWrite };

// Errors that mean "this way of copying is not offered here", not "the copy failed".
bool Unsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// Which side a failed in-kernel copy failed on cannot be told from the call; these are the
// target's errors, anything else is blamed on reading.
bool TargetError(int error) {
    return error == ENOSPC || error == EDQUOT || error == EROFS || error == EFBIG || error == ENOTCONN ||
           error == ENODEV || error == ENXIO || error == EPERM || error == EACCES;
}

class ByteMover {
  public:
    ByteMover(int in, int out) : in_(in), out_(out) {}

    // Bytes moved (0 at the end of the source), or -1 with failure_ set.
    ssize_t Next(qint64 size) {
        for (;;) {
            const ssize_t n = Call(size);
            if (n >= 0) {
                any_ = any_ || n > 0;
                return n;
            }
            if (errno == EINTR) continue;
            // Each fallback is taken only before anything was copied, while both file
            // positions are still at the start.
            if (!any_ && way_ != Way::ReadWrite && Unsupported(errno)) {
                way_ = way_ == Way::Range ? Way::Sendfile : Way::ReadWrite;
                continue;
            }
            if (failure_.kind == FailKind::None)
                failure_ = TargetError(errno) ? TargetFailure(errno) : SourceFailure(errno);
            return -1;
        }
    }

    Failure failure_;

  private:
    ssize_t Call(qint64 size) {
        if (way_ == Way::Range) return copy_file_range(in_, nullptr, out_, nullptr, size_t(size), 0);
        if (way_ == Way::Sendfile) return sendfile(out_, in_, nullptr, size_t(size));
        buffer_.resize(size_t(size));
        const ssize_t n = read(in_, buffer_.data(), buffer_.size());
        if (n < 0) {
            failure_ = errno == EINTR ? Failure{} : SourceFailure(errno);
            return -1;
        }
        if (n > 0 && !WriteAll(out_, buffer_.data(), size_t(n))) {
            failure_ = TargetFailure(errno);
            return -1;
        }
        return n;
    }

    int in_;
    int out_;
    Way way_ = Way::Range;
    bool any_ = false;
    std::vector<char> buffer_;
};

// The bytes moved; nullopt when stopped or failed (failure set when failed).
std::optional<qint64> CopyBytes(int in, int out, qint64 expected, const StageControl& control, Failure& failure) {
    ByteMover mover(in, out);
    qint64 chunk = kFirstChunk;
    qint64 total = 0;
    // At the expected size the copy ends without asking for the end of the source: a source
    // that grew meanwhile shows in its size, checked after.
    while (total < expected || expected == 0) {
        if (control.stop && control.stop->load(std::memory_order_relaxed)) return std::nullopt;
        const auto start = Clock::now();
        const ssize_t n = mover.Next(chunk);
        if (n < 0) {
            failure = mover.failure_;
            return std::nullopt;
        }
        if (n == 0) return total;
        total += n;
        if (control.progress) control.progress(n);
        if (Clock::now() - start < kQuickChunk) chunk = std::min(chunk * 2, kLargestChunk);
    }
    return total;
}

// A path longer than one call takes is opened relative to its folder, opened a component at
// a time; any other path at once, which saves two calls a file.
int OpenSourcePath(const QByteArray& source) {
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const int fd = open(source.constData(), kFlags);
    if (fd >= 0 || errno != ENAMETOOLONG) return fd;
    const auto [folderPath, name] = SplitPath(source);
    const Fd folder = OpenWritableFolder(folderPath);
    return folder.valid() ? openat(folder.get(), name.constData(), kFlags) : -1;
}

Fd OpenSourceFile(const QByteArray& source, struct stat& info, Failure& failure) {
    // A regular file only: a pipe or device put where a found file was must not block or be read.
    Fd in(OpenSourcePath(source));
    if (!in.valid()) {
        failure = SourceFailure(errno);
        return in;
    }
    if (fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        failure = SourceFailure(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        return Fd();
    }
    return in;
}

bool SameVersion(const struct stat& before, int fd) {
    struct stat after;
    return fstat(fd, &after) == 0 && after.st_size == before.st_size && after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
           after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

// Everything after the bytes: the source's times, the flush or its start, and the close,
// where write errors may show up only.
Failure Finish(int outFd, const struct stat& info, bool flush, Fd& out) {
    // Times are carried where the file system allows; a copy whose bytes are sound is not
    // failed for a time stamp some file systems cannot hold.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    futimens(outFd, times);
    Failure failure;
    if (flush && fsync(outFd) != 0) failure = TargetFailure(errno);
    if (!flush && info.st_size >= kWriteBehindBytes) sync_file_range(outFd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (close(out.release()) != 0 && !failure) failure = TargetFailure(errno);
    return failure;
}

}  // namespace

Staged WriteTemp(const QByteArray& source, int folder, const QByteArray& tempName, bool flush,
                 const StageControl& control) {
    Staged staged;
    struct stat info;
    Fd in = OpenSourceFile(source, info, staged.failure);
    if (!in.valid()) return staged;
    Temp temp;
    temp.name = tempName;
    Fd out(openat(folder, temp.name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                  info.st_mode & 0777));
    if (!out.valid()) {
        staged.failure = TargetFailure(errno);
        return staged;
    }
    const std::optional<qint64> copied = CopyBytes(in.get(), out.get(), info.st_size, control, staged.failure);
    if (copied && (*copied != info.st_size || !SameVersion(info, in.get())))
        staged.failure = {FailKind::SourceChanged, 0};
    if (copied && !staged.failure) staged.failure = Finish(out.get(), info, flush, out);
    staged.stopped = !copied && !staged.failure;
    if (!copied || staged.failure) {
        out = Fd();
        RemoveTemp(folder, temp.name);
        return staged;
    }
    temp.bytes = info.st_size;
    staged.temp = temp;
    return staged;
}

}  // namespace filestage
