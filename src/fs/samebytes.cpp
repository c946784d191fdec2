/*
 * Answers whether two paths hold equal bytes, whether a destination file is a copy of a source,
 * and a file's digest. Files are opened through OpenRegular, which rejects links, FIFOs and
 * non-regular files, and read in chunks through ReadFull; a read shorter than a chunk marks the
 * end, so each loop stops there.
 */
#include "fs/samebytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "fs/fd.h"

namespace {

constexpr size_t kChunk = 256 << 10;

// Opened without following a link or blocking on a FIFO; invalid unless a regular file.
Fd OpenRegular(const QByteArray& path, off_t& size) {
    Fd fd(open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (!fd.valid() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return Fd();
    size = info.st_size;
    return fd;
}

// Up to `want` bytes, fewer only at the end of the file; -1 on a read error.
ssize_t ReadFull(int fd, char* buffer, size_t want) {
    size_t got = 0;
    while (got < want) {
        const ssize_t n = read(fd, buffer + got, want - got);
        // A read cut short by a signal is retried, not failed.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += size_t(n);
    }
    return ssize_t(got);
}

}  // namespace

bool SameBytes(const QByteArray& first, const QByteArray& second) {
    off_t firstSize = 0, secondSize = 0;
    const Fd a = OpenRegular(first, firstSize);
    if (!a.valid()) return false;
    const Fd b = OpenRegular(second, secondSize);
    // Sizes differing means no match without reading a byte.
    if (!b.valid() || firstSize != secondSize) return false;
    std::vector<char> left(kChunk), right(kChunk);
    for (;;) {
        const ssize_t got = ReadFull(a.get(), left.data(), kChunk);
        // Both reads must return the same count, so a file that shrank or grew after its fstat
        // fails here.
        if (got < 0 || ReadFull(b.get(), right.data(), kChunk) != got) return false;
        if (memcmp(left.data(), right.data(), size_t(got)) != 0) return false;
        // A file of exactly two chunks takes a third read returning 0, which compares nothing and
        // returns true.
        if (got < ssize_t(kChunk)) return true;
    }
}

namespace {

std::chrono::nanoseconds ModifiedAt(const struct stat& info) {
    return std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
}

}  // namespace

bool IsCopyOf(const QByteArray& onDestination, const QByteArray& source, std::chrono::nanoseconds slack) {
    struct stat there, here;
    // lstat does not follow a link, so a link on either side fails the regular-file check below.
    if (lstat(onDestination.constData(), &there) != 0 || lstat(source.constData(), &here) != 0) return false;
    if (!S_ISREG(there.st_mode) || !S_ISREG(here.st_mode) || there.st_size != here.st_size) return false;
    const auto apart = ModifiedAt(there) - ModifiedAt(here);
    // With slack of 2 s, times 1.5 s apart either way count as a copy; beyond that the bytes
    // decide.
    if (apart <= slack && -apart <= slack) return true;
    return SameBytes(onDestination, source);
}

std::optional<Digest> DigestOf(const QByteArray& path) {
    off_t size = 0;
    const Fd fd = OpenRegular(path, size);
    if (!fd.valid()) return std::nullopt;
    ContentHash hash;
    std::vector<char> buffer(kChunk);
    for (;;) {
        const ssize_t got = ReadFull(fd.get(), buffer.data(), kChunk);
        if (got < 0) return std::nullopt;
        hash.Add(buffer.data(), size_t(got));
        if (got < ssize_t(kChunk)) return hash.Value();
    }
}
