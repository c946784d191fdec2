/*
 * Resolves each path to where it leads, stats that and names its file system; LookAtFolders hands
 * Look to BoundedLooks, which runs each look off the calling thread within timeoutMs, so a stalled
 * file system holds only that thread.
 */
#include "categories/folderlook.h"

#include <sys/stat.h>
#include <sys/statfs.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "categories/filesystemid.h"
#include "drives/boundedlooks.h"

namespace {
FolderLook Look(const QByteArray& path) {
    FolderLook look;
    // Set before anything can fail: a path that leads nowhere still answered, and error says why.
    look.answered = true;
    char* resolved = realpath(path.constData(), nullptr);
    if (!resolved) {
        look.error = errno;
        return look;
    }
    look.canonical = QByteArray(resolved);
    free(resolved);
    struct stat info {};
    if (stat(look.canonical.constData(), &info) != 0) {
        look.error = errno;
        return look;
    }
    look.folder = S_ISDIR(info.st_mode);
    look.device = info.st_dev;
    look.inode = info.st_ino;
    struct statfs kind {};
    const bool hasKind = statfs(look.canonical.constData(), &kind) == 0;
    look.fileSystem = FileSystemIdOf(info.st_dev, hasKind ? &kind.f_fsid : nullptr);
    return look;
}
}  // namespace

QList<FolderLook> LookAtFolders(const QList<QByteArray>& paths, int timeoutMs) {
    return BoundedLooks<FolderLook, Look>::At(paths, timeoutMs);
}

// QList::value(0) yields a default FolderLook, with answered false, should the list come back
// empty.
FolderLook LookAtFolder(const QByteArray& path, int timeoutMs) { return LookAtFolders({path}, timeoutMs).value(0); }
