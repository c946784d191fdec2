/*
 * Pairs each drive that RemovableDrives() gives with its space, read by statvfs right away.
 */
#include "drives/removabledrives.h"

QList<DriveLocation> ListRemovableDrives() {
    QList<DriveLocation> drives;
    for (const RemovableDrive& drive : RemovableDrives()) drives.append({drive, QueryDriveSpace(drive.mountPoint)});
    return drives;
}
