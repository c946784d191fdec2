#include "fs/copyfailure.h"

#include <cerrno>

Failure TargetFailure(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return {FailKind::DiskFull, error};
        case EROFS:
        case EACCES:
        case EPERM:
            return {FailKind::ReadOnly, error};
        case ENAMETOOLONG:
            return {FailKind::NameTooLong, error};
        // A FUSE file system whose daemon went away, or a device removed under its mount.
        case ENOTCONN:
        case ENODEV:
        case ENXIO:
        case ESTALE:
            return {FailKind::DriveGone, error};
        default:
            return {FailKind::Other, error};
    }
}

Failure SourceFailure(int error) {
    if (error == ENAMETOOLONG) return {FailKind::NameTooLong, error};
    return {FailKind::SourceUnreadable, error};
}
