#include "categories/filesystemid.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QFile>

namespace {
// Where udev names block devices by the UUID of what they hold.
constexpr char kByUuid[] = "/dev/disk/by-uuid";

QByteArray UuidOf(dev_t device) {
    if (major(device) == 0) return {};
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
// The block device a file system without one of its own is mounted from: a FUSE driver
// (ntfs-3g, exfat-fuse) or a btrfs subvolume gets new numbers at each mount, but the mount
// table names the partition it reads. 0 when it names none.
dev_t SourceDeviceOf(dev_t device) {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly)) return 0;
    const QByteArray numbers = QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 3 || fields[2] != numbers || dash < 0 || dash + 2 >= fields.size()) continue;
        struct stat source {};
        const QByteArray path = fields[dash + 2];
        if (path.startsWith("/dev/") && stat(path.constData(), &source) == 0 && S_ISBLK(source.st_mode))
            return source.st_rdev;
    }
    return 0;
}
}  // namespace

QByteArray FileSystemIdOf(dev_t device, const fsid_t* fsid) {
    const dev_t block = major(device) != 0 ? device : SourceDeviceOf(device);
    if (const QByteArray uuid = UuidOf(block); !uuid.isEmpty()) return "uuid:" + uuid;
    if (fsid && (fsid->__val[0] != 0 || fsid->__val[1] != 0))
        return "fsid:" + QByteArray::number(uint(fsid->__val[0]), 16) + ':' +
               QByteArray::number(uint(fsid->__val[1]), 16);
    return "dev:" + QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
}
