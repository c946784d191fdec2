/*
 * Reads a mount point's device with stat and its space with statvfs, and hands a list of mount
 * points to BoundedLooks with Look as the read for each one.
 */
#include "drives/mountlook.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>

#include "drives/boundedlooks.h"

namespace {
MountLook Look(const QByteArray& mountPoint) {
    MountLook look;
    // Reaching this line means the file system answered: a failed stat still counts as answered
    // and leaves device 0, and a failed statvfs leaves no space.
    look.answered = true;
    struct stat info {};
    if (stat(mountPoint.constData(), &info) == 0) look.device = info.st_dev;
    if (const std::expected<DriveSpace, int> space = QueryDriveSpace(mountPoint)) look.space = *space;
    return look;
}
}  // namespace

std::expected<DriveSpace, int> QueryDriveSpace(const QByteArray& mountPoint) {
    struct statvfs info {};
    if (mountPoint.isEmpty()) return std::unexpected(ENOENT);
    if (statvfs(mountPoint.constData(), &info) != 0) return std::unexpected(errno);
    DriveSpace space;
    // f_frsize is the unit that f_bavail and f_blocks count in.
    space.blockBytes = info.f_frsize;
    space.freeBlocks = info.f_bavail;
    space.totalBlocks = info.f_blocks;
    return space;
}

QList<MountLook> LookAtMounts(const QList<QByteArray>& mountPoints, int timeoutMs) {
    return BoundedLooks<MountLook, Look>::At(mountPoints, timeoutMs);
}

MountLook LookAtMount(const QByteArray& mountPoint, int timeoutMs) {
    // An empty result gives a default MountLook, whose answered is false.
    return LookAtMounts({mountPoint}, timeoutMs).value(0);
}
