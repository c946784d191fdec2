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

Failure NamingFailure(int error) {
    switch (error) {
        // fusefat answers EPERM, exfat-fuse ENOENT, Linux's vfat EINVAL for a name it will not hold.
        case EPERM:
        case EACCES:
        case EINVAL:
        case EILSEQ:
        case ENOENT:
            return {FailKind::NameRefused, error};
        default:
            return TargetFailure(error);
    }
}

Failure SourceFailure(int error) {
    switch (error) {
        case ENAMETOOLONG:
            return {FailKind::NameTooLong, error};
        // A link put where the found file was: that file is no longer there.
        case ELOOP:
            return {FailKind::SourceChanged, error};
        // Tarn's own lack of descriptors or memory says nothing about the file: the system's
        // words tell it best.
        case EMFILE:
        case ENFILE:
        case ENOMEM:
            return {FailKind::Other, error};
        default:
            return {FailKind::SourceUnreadable, error};
    }
}

const char* FailKindName(FailKind kind) {
    switch (kind) {
        case FailKind::None:
            return "none";
        case FailKind::DiskFull:
            return "disk full";
        case FailKind::ReadOnly:
            return "read-only";
        case FailKind::DriveGone:
            return "drive gone";
        case FailKind::TooLargeForFat32:
            return "too large for FAT32";
        case FailKind::SourceUnreadable:
            return "source unreadable";
        case FailKind::SourceChanged:
            return "source changed";
        case FailKind::NameTooLong:
            return "name too long";
        case FailKind::NoRoom:
            return "no room left";
        case FailKind::Mismatch:
            return "read back differs";
        case FailKind::ChangedElsewhere:
            return "changed by another program";
        case FailKind::StagingNotFolder:
            return "staging place is not a folder";
        case FailKind::NameRefused:
            return "name refused";
        case FailKind::Unconvertible:
            return "not convertible to MP3";
        case FailKind::Other:
            break;
    }
    return "other";
}
