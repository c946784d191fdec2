/*
 * Makes entry names acceptable to Windows file systems and tells which family of file system a
 * mount point holds. SafeEntryName swaps refused characters for full-width forms, turns control
 * bytes into "_" and trims trailing spaces and dots. FileSystemKindOf trusts a given type name
 * first, then the statfs type, and for FUSE mounts the type recorded in the mount table.
 */
#include "platform/safename.h"

#include <QFile>

#include <sys/statfs.h>

namespace {

// The full-width form, in UTF-8, of a character the Windows file systems refuse.
const char* FullWidth(char c) {
    switch (c) {
        case '"':
            return "\xef\xbc\x82";
        case '*':
            return "\xef\xbc\x8a";
        case ':':
            return "\xef\xbc\x9a";
        case '<':
            return "\xef\xbc\x9c";
        case '>':
            return "\xef\xbc\x9e";
        case '?':
            return "\xef\xbc\x9f";
        case '\\':
            return "\xef\xbc\xbc";
        case '|':
            return "\xef\xbd\x9c";
        default:
            return nullptr;
    }
}

constexpr long kMsdosMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011bab0;
constexpr long kNtfsMagic = 0x5346544e;
constexpr long kNtfs3Magic = 0x7366746e;
constexpr long kFuseMagic = 0x65735546;

// The type the mount table gives the file system mounted at exactly that folder
// ("fuse.fusefat", "fuseblk", ...); empty when none is.
QByteArray MountType(const QByteArray& mountPoint) {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly)) return {};
    QByteArray type;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size()) continue;
        QByteArray point = fields[4];
        // Mountinfo writes these four characters as octal escapes, so they are decoded before the
        // path is compared with the caller's.
        point.replace("\\040", " ").replace("\\011", "\t").replace("\\012", "\n").replace("\\134", "\\");
        if (point == mountPoint) type = fields[dash + 1];  // the last mount there is the one seen
    }
    return type;
}

FileSystemKind KindOfType(const QByteArray& type) {
    const QByteArray lower = type.toLower();
    // This is checked before "fat" because "exfat" also contains "fat"; a type such as "fuseblk"
    // matches neither and counts as Posix.
    if (lower.contains("exfat") || lower.contains("ntfs")) return FileSystemKind::OtherWindows;
    if (lower.contains("fat")) return FileSystemKind::Fat32;
    return FileSystemKind::Posix;
}

}  // namespace

QByteArray SafeEntryName(const QByteArray& name) {
    QByteArray safe;
    safe.reserve(name.size());
    for (const char c : name) {
        if (const char* wide = FullWidth(c))
            safe += wide;
        else if (uchar(c) < 0x20)
            safe += '_';
        else
            safe += c;
    }
    while (!safe.isEmpty() && (safe.back() == ' ' || safe.back() == '.')) safe.chop(1);
    // For example, "a:b. " keeps "a", the full-width colon and "b", then loses its trailing space
    // and dot. A name that is empty or made only of dots and spaces becomes "_".
    return safe.isEmpty() ? QByteArray("_") : safe;
}

FileSystemKind FileSystemKindOf(const QByteArray& mountPoint, const QByteArray& idType) {
    if (!idType.isEmpty()) return KindOfType(idType);
    struct statfs info;
    // A path that statfs cannot reach falls back to Posix.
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
