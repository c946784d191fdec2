/*
 * Looks at every drive's mount point in one bounded batch and copies each result back onto its
 * drive.
 */
#include "drives/drives.h"

#include <QList>

QList<RemovableDrive> LookedAt(QList<RemovableDrive> drives, int timeoutMs) {
    QList<QByteArray> points;
    for (const RemovableDrive& drive : drives) points.append(drive.mountPoint);
    const QList<MountLook> looks = LookAtMounts(points, timeoutMs);
    // looks[i] is taken as the look at drive i's mount point.
    for (qsizetype i = 0; i < drives.size(); ++i) {
        drives[i].responding = looks[i].answered;
        drives[i].mountDevice = looks[i].device;
        drives[i].space = looks[i].space;
    }
    return drives;
}
