#include "platform/filestage.h"

#include "platform/writeall.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace filestage {
namespace {

constexpr size_t kChunk = size_t(1) << 30;
constexpr size_t kBufferBytes = size_t(1) << 20;

enum class Step { Done, Unsupported, Failed };

// Errors that mean "this way of copying is not offered here", not "the copy failed".
bool Unsupported(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// Copies with an in-kernel call until the end of the source; Unsupported when the first call
// is refused, so that the next way can be tried from the start.
template <typename Transfer>
Step CopyInKernel(Transfer transfer) {
    bool any = false;
    for (;;) {
        const ssize_t n = transfer();
        if (n > 0) {
            any = true;
        } else if (n == 0) {
            return Step::Done;
        } else if (errno != EINTR) {
            return !any && Unsupported(errno) ? Step::Unsupported : Step::Failed;
        }
    }
}

// File systems of different types (ext4 to a FAT stick) refuse copy_file_range.
Step CopyByRange(int in, int out) {
    return CopyInKernel([=] { return copy_file_range(in, nullptr, out, nullptr, kChunk, 0); });
}

Step CopyBySendfile(int in, int out) {
    return CopyInKernel([=] { return sendfile(out, in, nullptr, kChunk); });
}

bool CopyByReadWrite(int in, int out) {
    std::vector<char> buffer(kBufferBytes);
    for (;;) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteAll(out, buffer.data(), size_t(n))) return false;
    }
}

// Each fallback is tried only when the faster way refused before copying anything, so the
// file positions of both descriptors are still at the start.
bool CopyBytes(int in, int out) {
    Step step = CopyByRange(in, out);
    if (step == Step::Unsupported) step = CopyBySendfile(in, out);
    if (step == Step::Unsupported) return CopyByReadWrite(in, out);
    return step == Step::Done;
}

QByteArray TempName() {
    const quint64 bits = QRandomGenerator::global()->generate64();
    return ".tarn-" + QByteArray::number(bits, 16) + ".part";
}

Fd CreateTemp(int folder, mode_t mode, QByteArray& name) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        name = TempName();
        Fd out(openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (out.valid() || errno != EEXIST) return out;
    }
    return Fd();
}

// A regular file only: a pipe or device put where a found file was must not block or be read.
Fd OpenSource(const QByteArray& source, struct stat& info) {
    Fd in(open(source.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!in.valid()) return in;
    if (fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return Fd();
    return in;
}

}  // namespace

Fd::~Fd() {
    if (fd_ >= 0) close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Fd OpenWritableFolder(const QByteArray& path) { return Fd(open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

int LookUp(int folder, const QByteArray& name) {
    struct stat info;
    if (fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return errno == ENOENT ? 0 : errno;
}

std::optional<Temp> WriteTemp(const QByteArray& source, int folder, bool flush) {
    struct stat info;
    Fd in = OpenSource(source, info);
    if (!in.valid()) return std::nullopt;
    Temp temp;
    Fd out = CreateTemp(folder, info.st_mode & 0777, temp.name);
    if (!out.valid()) return std::nullopt;
    bool ok = CopyBytes(in.get(), out.get());
    // Times are carried where the file system allows; a copy whose bytes are sound is not
    // failed for a time stamp some file systems cannot hold.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    futimens(out.get(), times);
    if (flush) {
        ok = ok && fsync(out.get()) == 0;
    } else if (ok) {
        // Writing back starts now, so the disk works while the next file is copied and the
        // batch's flush has little left to wait for. Only a hint: its errors show at the flush.
        sync_file_range(out.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    // Write errors may show up only when the file is closed.
    ok = close(out.release()) == 0 && ok;
    if (!ok) {
        RemoveTemp(folder, temp.name);
        return std::nullopt;
    }
    temp.bytes = info.st_size;
    return temp;
}

void RemoveTemp(int folder, const QByteArray& name) { unlinkat(folder, name.constData(), 0); }

Move MoveNoReplace(int folder, const QByteArray& temp, const QByteArray& name) {
    if (renameat2(folder, temp.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0) return Move::Moved;
    if (errno == EEXIST) return Move::Taken;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Move::Failed;
    // No-replace renames are not offered here: a hard link refuses an existing name too.
    if (linkat(folder, temp.constData(), folder, name.constData(), 0) == 0) {
        RemoveTemp(folder, temp);
        return Move::Moved;
    }
    if (errno == EEXIST) return Move::Taken;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return Move::Failed;
    // Neither is offered: look once more just before the plain rename.
    const int look = LookUp(folder, name);
    if (look != 0) return look == EEXIST ? Move::Taken : Move::Failed;
    return renameat(folder, temp.constData(), folder, name.constData()) == 0 ? Move::Moved : Move::Failed;
}

}  // namespace filestage
