#pragma once
#include <sys/stat.h>
#include <sys/types.h>

// Whether a stat describes the file known by that device and inode: two names, or a name and an
// open descriptor, lead to one file only when both match.
inline bool SameFile(const struct stat& info, dev_t device, ino_t inode) {
    return info.st_dev == device && info.st_ino == inode;
}
