#include "fs/bytecopy.h"

#include <sys/sendfile.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <vector>

#include "fs/writeall.h"

namespace {

using Clock = std::chrono::steady_clock;

// Chunks start small, so a slow stick still shows progress several times a second, and
// grow while they are quick, so a fast disk is not slowed by many small calls.
constexpr qint64 kFirstChunk = qint64(256) << 10;
constexpr qint64 kLargestChunk = qint64(16) << 20;
constexpr auto kQuickChunk = std::chrono::milliseconds(50);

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

struct Step {
    ssize_t bytes = 0;  // moved; 0 at the end of the source
    Failure failure;
    int unsupported = 0;  // the errno of a way not offered here
};

class ByteMover {
  public:
    ByteMover(int in, int out, Fingerprint* fingerprint)
        : in_(in), out_(out), way_(fingerprint ? Way::ReadWrite : Way::Range), fingerprint_(fingerprint) {}

    Step Next(qint64 size) {
        for (;;) {
            const Step step = Call(size);
            if (step.unsupported == EINTR) continue;
            // Each fallback is taken only before anything was copied, while both file
            // positions are still at the start.
            if (step.unsupported && !any_ && way_ != Way::ReadWrite && Unsupported(step.unsupported)) {
                way_ = way_ == Way::Range ? Way::Sendfile : Way::ReadWrite;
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
    // An in-kernel call's errno is handed back in `unsupported` for Next to judge.
    Step Call(qint64 size) {
        if (way_ != Way::ReadWrite) {
            const ssize_t n = way_ == Way::Range ? copy_file_range(in_, nullptr, out_, nullptr, size_t(size), 0)
                                                 : sendfile(out_, in_, nullptr, size_t(size));
            return n >= 0 ? Step{n, {}, 0} : Step{-1, {}, errno};
        }
        buffer_.resize(size_t(size));
        ssize_t n;
        do n = read(in_, buffer_.data(), buffer_.size());
        while (n < 0 && errno == EINTR);
        if (n < 0) return {-1, SourceFailure(errno), 0};
        if (fingerprint_) fingerprint_->Add(buffer_.data(), size_t(n));
        if (const int error = n > 0 ? WriteAll(out_, buffer_.data(), size_t(n)) : 0)
            return {-1, TargetFailure(error), 0};
        return {n, {}, 0};
    }

    int in_;
    int out_;
    Way way_;
    Fingerprint* fingerprint_;
    bool any_ = false;
    std::vector<char> buffer_;
};

}  // namespace

BytesCopied CopyBytes(int in, int out, qint64 expected, const CopyControl& control) {
    ByteMover mover(in, out, control.fingerprint);
    qint64 chunk = kFirstChunk;
    BytesCopied copied;
    // At the expected size the copy ends without asking for the end of the source: a source
    // that grew meanwhile shows in its size, checked after.
    while (copied.bytes < expected || expected == 0) {
        if (control.stop && control.stop->load(std::memory_order_relaxed)) {
            copied.stopped = true;
            return copied;
        }
        const auto start = Clock::now();
        const Step step = mover.Next(chunk);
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
