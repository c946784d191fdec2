#include "fs/bytecopy.h"

#include <sys/sendfile.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "fs/writeall.h"

namespace {

using Clock = std::chrono::steady_clock;

// Chunks start small, so a slow stick still shows progress several times a second, and
// grow while they are quick, so a fast disk is not slowed by many small calls.
constexpr qint64 kFirstChunk = qint64(256) << 10;
constexpr qint64 kLargestChunk = qint64(16) << 20;
constexpr auto kQuickChunk = std::chrono::milliseconds(50);

// A FUSE server is handed writes in pieces of at most its max_write (1 MiB with exfat-fuse
// here): sendfile reaches it in 64 KiB ones, each a request of its own, and writes of this size
// let the kernel cut the fewest.
constexpr qint64 kFuseChunk = qint64(1) << 20;

enum class Way { Range, Sendfile, ReadWrite };

// The way that worked between two file systems, once an in-kernel copy was refused between
// them: copy_file_range fails with EXDEV between file systems of different types, for every file.
class LearntWays {
  public:
    static LearntWays& Shared() {
        static LearntWays ways;
        return ways;
    }
    Way First(dev_t from, dev_t to) {
        const std::lock_guard lock(mutex_);
        const auto found = ways_.find({from, to});
        return found == ways_.end() ? Way::Range : found->second;
    }
    void Learn(dev_t from, dev_t to, Way way) {
        const std::lock_guard lock(mutex_);
        ways_[{from, to}] = way;
    }

  private:
    std::mutex mutex_;
    std::map<std::pair<dev_t, dev_t>, Way> ways_;
};

// Refusals that hold for every file between the same two file systems (EINVAL may be the file's).
bool RefusedForGood(int error) { return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP; }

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

struct Step {
    ssize_t bytes = 0;  // moved; 0 at the end of the source
    Failure failure;
    int unsupported = 0;  // the errno of a way not offered here
};

class ByteMover {
  public:
    ByteMover(int in, int out, const CopyControl& control)
        : in_(in),
          out_(out),
          way_(FirstWay(control)),
          fingerprint_(control.fingerprint),
          from_(control.fromDevice),
          to_(control.toDevice) {}

    Step Next(qint64 size) {
        for (;;) {
            const Step step = Call(size);
            if (step.unsupported == EINTR) continue;
            // Each fallback is taken only before anything was copied, while both file
            // positions are still at the start.
            if (step.unsupported && !any_ && way_ != Way::ReadWrite && Unsupported(step.unsupported)) {
                way_ = way_ == Way::Range ? Way::Sendfile : Way::ReadWrite;
                if (from_ && to_ && RefusedForGood(step.unsupported)) LearntWays::Shared().Learn(from_, to_, way_);
                continue;
            }
            if (step.unsupported) {
                const int error = step.unsupported;
                return {-1, TargetError(error) ? TargetFailure(error) : SourceFailure(error), 0};
            }
            any_ = any_ || step.bytes > 0;
            return step;
        }
    }

  private:
    static Way FirstWay(const CopyControl& control) {
        if (control.fingerprint || control.toFuse) return Way::ReadWrite;
        if (!control.fromDevice || !control.toDevice) return Way::Range;
        return LearntWays::Shared().First(control.fromDevice, control.toDevice);
    }

    // An in-kernel call's errno is handed back in `unsupported` for Next to judge.
    Step Call(qint64 size) {
        if (way_ != Way::ReadWrite) {
            const ssize_t n = way_ == Way::Range ? copy_file_range(in_, nullptr, out_, nullptr, size_t(size), 0)
                                                 : sendfile(out_, in_, nullptr, size_t(size));
            return n >= 0 ? Step{n, {}, 0} : Step{-1, {}, errno};
        }
        // Left as it was: clearing a buffer each file costs more than copying a small file.
        if (size_t(size) > bufferSize_) {
            buffer_.reset(new char[size_t(size)]);
            bufferSize_ = size_t(size);
        }
        ssize_t n;
        do n = read(in_, buffer_.get(), size_t(size));
        while (n < 0 && errno == EINTR);
        if (n < 0) return {-1, SourceFailure(errno), 0};
        if (fingerprint_) fingerprint_->Add(buffer_.get(), size_t(n));
        if (const int error = n > 0 ? WriteAll(out_, buffer_.get(), size_t(n)) : 0)
            return {-1, TargetFailure(error), 0};
        return {n, {}, 0};
    }

    int in_;
    int out_;
    Way way_;
    Fingerprint* fingerprint_;
    bool any_ = false;
    dev_t from_;  // 0: not known
    dev_t to_;
    std::unique_ptr<char[]> buffer_;
    size_t bufferSize_ = 0;
};

}  // namespace

BytesCopied CopyBytes(int in, int out, qint64 expected, const CopyControl& control) {
    ByteMover mover(in, out, control);
    qint64 chunk = control.toFuse ? kFuseChunk : kFirstChunk;
    BytesCopied copied;
    // At the expected size the copy ends without asking for the end of the source: a source
    // that grew meanwhile shows in its size, checked after.
    while (copied.bytes < expected || expected == 0) {
        if (control.stop && control.stop->load(std::memory_order_relaxed)) {
            copied.stopped = true;
            return copied;
        }
        const auto start = Clock::now();
        // No more than the rest is asked for (the end of a source that grew shows in its size).
        const Step step = mover.Next(expected > copied.bytes ? std::min(chunk, expected - copied.bytes) : chunk);
        if (step.failure) {
            copied.failure = step.failure;
            return copied;
        }
        if (step.bytes == 0) return copied;
        copied.bytes += step.bytes;
        if (control.progress) control.progress(step.bytes);
        if (Clock::now() - start < kQuickChunk) chunk = std::min(chunk * 2, kLargestChunk);
    }
    return copied;
}
