#include "drives/samedrive.h"

bool SameStick(const RemovableFilesystem& a, const RemovableFilesystem& b) {
    return a.device == b.device && a.uuid == b.uuid && a.deviceNumber == b.deviceNumber;
}

bool SameStickInSlot(const RemovableFilesystem& a, const RemovableFilesystem& b) {
    return a.blockObject == b.blockObject && SameStick(a, b);
}

bool OnOneDrive(const RemovableFilesystem& a, const RemovableFilesystem& b) {
    return a.blockObject == b.blockObject || (!a.driveObject.isEmpty() && a.driveObject == b.driveObject);
}

bool Unchanged(const RemovableDrive& listed, const RemovableDrive& now) {
    return listed.letter == now.letter && SameStickInSlot(listed, now) && listed.label == now.label &&
           listed.size == now.size;
}

MountSeen SeenAt(const RemovableDrive& listed, const MountLook& look) {
    if (!look.answered) return MountSeen::Unknown;
    if (look.device == 0) return MountSeen::Other;
    if (listed.mountDevice == 0) return MountSeen::Unknown;
    return look.device == listed.mountDevice ? MountSeen::Same : MountSeen::Other;
}

bool StillMountedAsListed(const RemovableDrive& listed, const RemovableDrive& now) {
    if (!Unchanged(listed, now) || listed.mountPoint != now.mountPoint) return false;
    // A file system that does not answer is said as such by the caller, not taken for another.
    // A drive listed without its device is taken as listed even where nothing answers a stat.
    if (listed.mountDevice == 0) return true;
    return SeenAt(listed, {now.responding, now.mountDevice, now.space}) != MountSeen::Other;
}
