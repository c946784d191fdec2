/*
 * Derives two hex SHA-1 keys for a source: one from every byte read through OpenSourceFd, one from
 * its path and lstat fields alone, which reads no data.
 */
#include "convert/sourcekey.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QCryptographicHash>

#include <cerrno>
#include <vector>

#include "convert/fdio.h"

namespace {
// One 1 MiB buffer is reused for every read of the file.
constexpr size_t kChunk = size_t(1) << 20;

void AddNumber(QCryptographicHash& hash, qint64 value) {
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&value), sizeof value));
}
}  // namespace

std::optional<QByteArray> ContentKeyOf(const QByteArray& source) {
    const int fd = OpenSourceFd(source);
    if (fd < 0) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    std::vector<char> buffer(kChunk);
    for (;;) {
        const ssize_t got = read(fd, buffer.data(), kChunk);
        // A read interrupted by a signal is retried rather than failing the key.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // close may overwrite errno, so the read's error is saved and restored for the caller.
            const int error = errno;
            close(fd);
            errno = error;
            return std::nullopt;
        }
        if (got == 0) break;
        hash.addData(QByteArrayView(buffer.data(), got));
    }
    close(fd);
    return hash.result().toHex();
}

std::optional<QByteArray> IdentityOf(const QByteArray& source) {
    struct stat info;
    // lstat does not follow links, so a symbolic link gives nullopt even when it points at a
    // regular file.
    if (lstat(source.constData(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(source);
    for (const qint64 value :
         {qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec),
          qint64(info.st_mtim.tv_nsec), qint64(info.st_ctim.tv_sec), qint64(info.st_ctim.tv_nsec)})
        AddNumber(hash, value);
    return hash.result().toHex();
}
