#pragma once
#include <sys/types.h>
#include <QByteArray>
#include <QList>
#include <cstdint>
#include <expected>
#include <optional>

// A file system's size and the room it has for Tarn, in its blocks (statvfs).
struct DriveSpace {
    uint64_t blockBytes = 0;   // the size of a block
    uint64_t freeBlocks = 0;   // the blocks free to a user who is not root
    uint64_t totalBlocks = 0;  // the blocks of the whole file system

    uint64_t FreeBytes() const { return freeBlocks * blockBytes; }
    uint64_t TotalBytes() const { return totalBlocks * blockBytes; }
    bool operator==(const DriveSpace&) const = default;
};
// The space of the file system mounted at mountPoint; or statvfs's errno.
std::expected<DriveSpace, int> QueryDriveSpace(const QByteArray& mountPoint);

// What a look at a mount point found.
struct MountLook {
    bool answered = false;            // its file system answered within the bound
    dev_t device = 0;                 // the device mounted there (stat); 0 when stat failed
    std::optional<DriveSpace> space;  // nullopt when statvfs failed or it did not answer

    bool operator==(const MountLook&) const = default;
};

// stat and statvfs of mount points, each on a thread of its own, waited for at most timeoutMs in
// all: a stick whose file system stops answering holds a stat for good, and must hold no one but
// that thread. A mount point whose earlier look has not come back is not asked again until it
// does; one that has been waited for longer than the bound already is not waited for at all.
QList<MountLook> LookAtMounts(const QList<QByteArray>& mountPoints, int timeoutMs);
MountLook LookAtMount(const QByteArray& mountPoint, int timeoutMs);

// How long a look at a mount point may take before it counts as not answering.
inline constexpr int kMountLookTimeoutMs = 1000;
