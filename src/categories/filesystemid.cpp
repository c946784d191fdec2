#include "categories/filesystemid.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
// Where udev names block devices by the UUID of what they hold.
constexpr char kByUuid[] = "/dev/disk/by-uuid";

QByteArray UuidOf(dev_t device) {
    if (major(device) == 0) return {};  // no block device: FUSE, tmpfs, a btrfs subvolume
    DIR* dir = opendir(kByUuid);
    if (!dir) return {};
    QByteArray uuid;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        struct stat info {};
        if (fstatat(dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISBLK(info.st_mode) && info.st_rdev == device) {
            uuid = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return uuid;
}
}  // namespace

QByteArray FileSystemIdOf(dev_t device, const fsid_t* fsid) {
    if (const QByteArray uuid = UuidOf(device); !uuid.isEmpty()) return "uuid:" + uuid;
    if (fsid && (fsid->__val[0] != 0 || fsid->__val[1] != 0))
        return "fsid:" + QByteArray::number(uint(fsid->__val[0]), 16) + ':' +
               QByteArray::number(uint(fsid->__val[1]), 16);
    return "dev:" + QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
}
