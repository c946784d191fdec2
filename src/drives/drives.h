#pragma once
#include <sys/types.h>
#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <optional>

#include "drives/mountlook.h"
#include "drives/removablefilesystem.h"

// Removable drives as the system's UDisks2 service reports them, each given a drive letter
// (D to Z) the first time this run sees it, kept while it stays mounted: its file system as
// listed, its letter, and what a look at its mount point found then.
struct RemovableDrive : RemovableFilesystem {
    QChar letter;                     // 'D'..'Z'
    dev_t mountDevice = 0;            // the device mounted at mountPoint when last looked at; 0 when unknown
    bool responding = true;           // false: its file system did not answer the last look in time
    std::optional<DriveSpace> space;  // as last looked at; nullopt when it cannot be read

    bool operator==(const RemovableDrive&) const = default;
};

// The removable drives mounted now, in letter order, their mount points looked at. Blocks the
// caller (about a second for the bus, as long again for the mount points): never on the window's
// thread, which takes its drives from a DriveWatcher. Empty when UDisks2 cannot be reached.
QList<RemovableDrive> RemovableDrives();

// These filesystems (as UDisks2 reported them just now) with their letters, in letter order:
// a drive seen before keeps its letter, new drives get the lowest free ones, and drives not among
// them lose theirs. `held` are drives listed before the service went away: one of them listed
// again (known by its device and file-system UUID) takes its letter back, and their letters are
// given to no other drive meanwhile. Nothing is looked at.
QList<RemovableDrive> LetteredDrives(const QList<RemovableFilesystem>& now, const QList<RemovableDrive>& held = {});

// The letter the run gave this filesystem, without giving one: nullopt when it has none.
std::optional<QChar> LetterOf(const RemovableFilesystem& filesystem);

// Drives with what a look at each of their mount points (bounded, off the caller's thread) found.
QList<RemovableDrive> LookedAt(QList<RemovableDrive> drives, int timeoutMs = kMountLookTimeoutMs);

// Whether two listings name one stick: the same device holding the same file system. Ticks and
// the current row follow a stick by this; another stick in the same slot is another stick.
bool SameStick(const RemovableFilesystem& a, const RemovableFilesystem& b);

// Whether `now` is the drive `listed` was, under the same letter with nothing about it changed:
// block object, device and its number, file-system UUID, label and size. A stick pulled and
// another plugged in under the freed letter (real sticks reuse the kernel's name) is not.
bool Unchanged(const RemovableDrive& listed, const RemovableDrive& now);

// What a look at a listed drive's mount point says of it. Callers decide what Unknown means:
// a copy writes only where the device is confirmed (Same); a click or a search takes a drive as
// listed unless the look shows it gone (Other), and UDisks2 has the last word.
enum class MountSeen {
    Same,     // it answered, and the device mounted there is the one listed
    Other,    // nothing is mounted there now (stat failed), or another device is
    Unknown,  // its file system did not answer in time, or the listing never saw its device
};
MountSeen SeenAt(const RemovableDrive& listed, const MountLook& look);

// Unchanged, and still mounted where it was with the same device there (when both looks
// answered), so that a search or a copy reaches the place listed.
bool StillMountedAsListed(const RemovableDrive& listed, const RemovableDrive& now);
