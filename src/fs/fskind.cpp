/*
 * Sorts a destination into Posix, Fat32 or OtherWindows. A UDisks2 type is matched by substring
 * first. Otherwise statfs's type decides, and for FUSE mounts, which share one type, the type in
 * the last matching mountinfo line is matched the same way. Failing to tell gives Posix.
 */
#include "fs/fskind.h"

#include <QFile>
#include <QList>

#include <sys/statfs.h>

namespace {

constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011bab0;
constexpr long kNtfsMagic = 0x5346544e;
constexpr long kNtfs3Magic = 0x7366746e;
constexpr long kFuseMagic = 0x65735546;  // also fuseblk

// The type the mount table gives the file system mounted at exactly that folder
// ("fuse.fusefat", "fuseblk", ...); empty when none is.
QByteArray MountType(const QByteArray& mountPoint) {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly)) return {};
    QByteArray type;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        // In a mountinfo line the mount point is the fifth field, and the file system type follows
        // the lone "-" separator; lines lacking either are skipped.
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size()) continue;
        QByteArray point = fields[4];
        // The mount table writes space, tab, newline and backslash as octal escapes, undone here
        // so the point compares with a plain path.
        point.replace("\\040", " ").replace("\\011", "\t").replace("\\012", "\n").replace("\\134", "\\");
        if (point == mountPoint) type = fields[dash + 1];  // the last mount there is the one seen
    }
    return type;
}

FileSystemKind KindOfType(const QByteArray& type) {
    const QByteArray lower = type.toLower();
    // exFAT and NTFS are tested before the plain "fat" match, since "exfat" contains "fat":
    // "fuse.exfat" gives OtherWindows, "vfat" gives Fat32.
    if (lower.contains("exfat") || lower.contains("ntfs")) return FileSystemKind::OtherWindows;
    if (lower.contains("fat")) return FileSystemKind::Fat32;
    return FileSystemKind::Posix;
}

}  // namespace

bool IsFuse(int fd) {
    struct statfs info;
    return fstatfs(fd, &info) == 0 && long(info.f_type) == kFuseMagic;
}

FileSystemKind FileSystemKindOf(const QByteArray& mountPoint, const QByteArray& idType) {
    if (!idType.isEmpty()) return KindOfType(idType);
    struct statfs info;
    if (statfs(mountPoint.constData(), &info) != 0) return FileSystemKind::Posix;
    switch (long(info.f_type)) {
        case kMsdosMagic:
            return FileSystemKind::Fat32;
        case kExfatMagic:
        case kNtfsMagic:
        case kNtfs3Magic:
            return FileSystemKind::OtherWindows;
        case kFuseMagic:
            return KindOfType(MountType(mountPoint));
        default:
            return FileSystemKind::Posix;
    }
}
