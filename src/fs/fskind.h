#pragma once
#include <QByteArray>

// What kind of file system a destination has, for the names and sizes it takes.
enum class FileSystemKind { Posix, Fat32, OtherWindows };
// The kind from UDisks2's IdType ("vfat", "exfat", "ntfs"); when that is empty, from what
// the kernel says of the mount point (statfs, then the mount table's type for FUSE).
FileSystemKind FileSystemKindOf(const QByteArray& mountPoint, const QByteArray& idType);
// Whether the open folder is on a FUSE file system (fuse or fuseblk): its server, not the
// kernel, writes the device.
bool IsFuse(int fd);
