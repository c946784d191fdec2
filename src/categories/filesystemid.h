#pragma once
#include <sys/types.h>
#include <sys/vfs.h>
#include <QByteArray>

// A name for the file system that holds a folder, the same each time it is mounted and another
// for any other: "uuid:" and the UUID of the block device it is on where the system knows one (a
// stick, a disk partition, also through a FUSE driver), else "fsid:" and the file system's own
// id, else "dev:" and the device numbers, good for as long as it stays mounted.
QByteArray FileSystemIdOf(dev_t device, const fsid_t* fsid);
