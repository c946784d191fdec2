#pragma once
#include "drives/mountlook.h"
#include "drives/removabledrive.h"
#include "drives/removablefilesystem.h"

// "Is this the same drive?": the one set of checks every room asks, from the loosest to the
// strictest. Each compares what UDisks2 listed (and what a look at a mount point found); none
// asks the bus or looks at anything itself.
//
// - SameStick: the same device holding the same file system. Letters follow a stick by this.
// - SameStickInSlot: SameStick under the same block object. A list's row, its tick and the
//   current row follow a drive by this; another stick in the same slot gets a row of its own.
// - OnOneDrive: two file systems on one physical drive (the same block object or drive object):
//   what an eject or a format of one does to the other.
// - Unchanged: SameStickInSlot under the same letter, label and size. A drive named by a row
//   the user clicked is this, or it is gone.
// - SeenAt: what a look at its mount point says. Same, Other or Unknown (no answer in time, or
//   no device listed to compare with). A copy writes only where it is Same; a click or a search
//   takes Unknown as the drive listed, and UDisks2 has the last word.
// - StillMountedAsListed: Unchanged, mounted at the same place, and not seen Other there.

bool SameStick(const RemovableFilesystem& a, const RemovableFilesystem& b);
bool SameStickInSlot(const RemovableFilesystem& a, const RemovableFilesystem& b);
bool OnOneDrive(const RemovableFilesystem& a, const RemovableFilesystem& b);
bool Unchanged(const RemovableDrive& listed, const RemovableDrive& now);

enum class MountSeen {
    Same,     // it answered, and the device mounted there is the one listed
    Other,    // nothing is mounted there now (stat failed), or another device is
    Unknown,  // its file system did not answer in time, or the listing never saw its device
};
MountSeen SeenAt(const RemovableDrive& listed, const MountLook& look);

bool StillMountedAsListed(const RemovableDrive& listed, const RemovableDrive& now);
