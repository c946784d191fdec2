#include "fs/placefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

// From the errno of the call that placed the file, 0 when it worked.
Placing Result(int error) {
    if (error == 0) return {Placed::Done, 0};
    return error == EEXIST ? Placing{Placed::Taken, 0} : Placing{Placed::Failed, error};
}

bool NoReplaceRefused(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }
bool LinkRefused(int error) { return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS; }

// Holds an exclusive lock on a folder while it lives, so two copies never look a name up and
// take it at the same time.
class FolderLock {
  public:
    explicit FolderLock(int folder) : folder_(folder) {
        int rc;
        do rc = flock(folder_, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        error_ = rc == 0 ? 0 : errno;
    }
    ~FolderLock() {
        if (error_ == 0) flock(folder_, LOCK_UN);
    }
    int error() const { return error_; }

  private:
    int folder_;
    int error_;
};

Placing LockedRename(int staging, const QByteArray& temp, int folder, const QByteArray& name) {
    const FolderLock lock(folder);
    if (lock.error()) return {Placed::Failed, lock.error()};
    struct stat info;
    if (fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) return {Placed::Taken, 0};
    if (errno != ENOENT) return {Placed::Failed, errno};
    return Result(renameat(staging, temp.constData(), folder, name.constData()) == 0 ? 0 : errno);
}

}  // namespace

Placing MoveInto(const CopyRoot& root, int staging, const QByteArray& temp, int folder, const QByteArray& name) {
    if (root.Way() == MoveWay::NoReplace) {
        const int error =
            renameat2(staging, temp.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
        if (!NoReplaceRefused(error)) return Result(error);
        root.Refused(MoveWay::Link);
    }
    if (root.Way() == MoveWay::Link) {
        const int error = linkat(staging, temp.constData(), folder, name.constData(), 0) == 0 ? 0 : errno;
        if (error == 0) unlinkat(staging, temp.constData(), 0);
        if (!LinkRefused(error)) return Result(error);
        root.Refused(MoveWay::LockedRename);
    }
    return LockedRename(staging, temp, folder, name);
}

Placing LinkTmpFile(int file, int folder, const QByteArray& name) {
    // Linking by descriptor is quicker, but needs a privilege the user may lack (ENOENT then);
    // the descriptor's name under /proc needs none. Learnt once.
    static std::atomic<bool> byDescriptor = true;
    if (byDescriptor.load(std::memory_order_relaxed)) {
        const int error = linkat(file, "", folder, name.constData(), AT_EMPTY_PATH) == 0 ? 0 : errno;
        if (error != ENOENT) return Result(error);
        byDescriptor = false;
    }
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", file);
    return Result(linkat(AT_FDCWD, path, folder, name.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno);
}
