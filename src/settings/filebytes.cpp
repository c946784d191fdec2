#include "settings/filebytes.h"

#include "fs/openfolder.h"
#include "fs/writeall.h"
#include "text/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {
// Reads from fd until end of file or until more than limit bytes arrived.
bool ReadAll(int fd, qint64 limit, QByteArray& out) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        out.append(buffer, qsizetype(got));
        if (out.size() > limit) return false;
    }
}

// The file a write must replace: the target of a symbolic link, so that the link survives.
QByteArray ResolvedTarget(const QByteArray& path) {
    char resolved[PATH_MAX];
    if (realpath(path.constData(), resolved) != nullptr) return QByteArray(resolved);
    return path;
}

// Opens a new file of a fresh hidden name beside target. The mode 0666 lets the umask decide the
// permissions of a file that did not exist before.
std::expected<Fd, int> CreateTemporaryBeside(const QByteArray& target, QByteArray& tempPath) {
    const auto [folder, name] = SplitPath(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "/." + name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        std::expected<Fd, int> file = OpenAt(AT_FDCWD, tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (file || file.error() != EEXIST) return file;
    }
    return std::unexpected(EEXIST);
}

// Makes the rename itself survive a crash; a folder that refuses fsync is no reason to fail.
void SyncFolder(const QByteArray& folder) {
    const std::expected<Fd, int> opened = OpenFolder(folder, LastLink::Follow);
    if (opened) fsync(opened->get());
}
}  // namespace

std::expected<QByteArray, NotRead> ReadBoundedFile(const QByteArray& path, qint64 maxBytes) {
    // Non-blocking, so that a pipe put where the file should be cannot stall the open.
    const std::expected<Fd, int> file = OpenAt(AT_FDCWD, path.constData(), O_RDONLY | O_NONBLOCK);
    if (!file) return std::unexpected(file.error() == ENOENT ? NotRead::Absent : NotRead::Unreadable);
    QByteArray bytes;
    struct stat st;
    if (fstat(file->get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes ||
        !ReadAll(file->get(), maxBytes, bytes))
        return std::unexpected(NotRead::Unreadable);
    return bytes;
}

int ReplaceFileAtomically(const QByteArray& path, const QByteArray& bytes) {
    const QByteArray target = ResolvedTarget(path);
    QByteArray tempPath;
    std::expected<Fd, int> file = CreateTemporaryBeside(target, tempPath);
    if (!file) return file.error();
    const int fd = file->get();
    int error = 0;
    struct stat old;
    if (stat(target.constData(), &old) == 0 && fchmod(fd, old.st_mode & 07777) != 0) error = errno;
    if (error == 0) error = WriteAll(fd, bytes.constData(), size_t(bytes.size()));
    if (error == 0 && fsync(fd) != 0) error = errno;
    // Write errors can surface only at close.
    const int closed = file->Close();
    if (error == 0) error = closed;
    if (error == 0 && rename(tempPath.constData(), target.constData()) != 0) error = errno;
    if (error != 0) {
        unlink(tempPath.constData());
        return error;
    }
    SyncFolder(SplitPath(target).first);
    return 0;
}
