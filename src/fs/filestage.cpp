#include "fs/filestage.h"

#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filestage {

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

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// One component after another, each relative to the last: no single call sees the whole path.
Fd OpenFolderStepwise(const QByteArray& path) {
    Fd at(open(path.startsWith('/') ? "/" : ".", kFolderFlags));
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || !at.valid()) continue;
        at = Fd(openat(at.get(), part.constData(), kFolderFlags));
    }
    return at;
}

}  // namespace

Fd OpenWritableFolder(const QByteArray& path) {
    Fd folder(open(path.constData(), kFolderFlags));
    if (folder.valid() || errno != ENAMETOOLONG) return folder;
    return OpenFolderStepwise(path);
}

int LookUp(int folder, const QByteArray& name) {
    struct stat info;
    if (fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return errno == ENOENT ? 0 : errno;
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
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS) return Move::Failed;
    // Neither is offered: look once more just before the plain rename.
    const int look = LookUp(folder, name);
    if (look != 0) {
        errno = look;
        return look == EEXIST ? Move::Taken : Move::Failed;
    }
    return renameat(folder, temp.constData(), folder, name.constData()) == 0 ? Move::Moved : Move::Failed;
}

}  // namespace filestage
