#pragma once
#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <sys/types.h>
#include <cstdint>
#include <optional>

#include "drives/removablefilesystem.h"

// Removable drives as the system's UDisks2 service reports them, each given a drive letter
// (D to Z) the first time this run sees it, kept while it stays mounted: its file system as
// listed, its letter, and the device mounted at its mount point then.
struct RemovableDrive : RemovableFilesystem {
    QChar letter;           // 'D'..'Z'
    dev_t mountDevice = 0;  // the device mounted at mountPoint when the drive was listed

    bool operator==(const RemovableDrive&) const = default;
};

// The removable drives mounted now, in letter order. Empty when UDisks2 cannot be reached
// (a call never waits more than about a second).
QList<RemovableDrive> RemovableDrives();

// Whether drive, as it was listed, is still mounted as it was: the same block object under the
// same letter at the same mount point, with the same device mounted there. A stick pulled out and
// another plugged in under the freed letter is not the same drive.
bool StillMounted(const RemovableDrive& drive);

// These filesystems (as UDisks2 reported them just now) with their letters, in letter order:
// the run's letters are kept, new drives get the lowest free ones, drives not among them lose theirs.
QList<RemovableDrive> LetteredDrives(const QList<RemovableFilesystem>& now);

// statvfs of a folder: s × b = f_frsize, f = f_bavail, t = f_blocks.
struct DriveSpace {
    uint64_t sectorsPerCluster = 1;
    uint64_t bytesPerSector = 0;
    uint64_t freeClusters = 0;
    uint64_t totalClusters = 0;
};
std::optional<DriveSpace> QueryDriveSpace(const QByteArray& mountPoint);
