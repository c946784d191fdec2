/*
 * Runs an eject as a chain of asynchronous UDisks2 calls. Look lists the service's objects. OnLook
 * then checks that the drive is still listed, counts the mount points of every filesystem on it,
 * and lets Looked choose between powering off, unmounting one filesystem and looking again, or
 * giving up. PowerOff calls PowerOff, else Eject, else finishes at once. Errors go through Fail,
 * which logs them before emitting Finished.
 */
#include "drives/driveeject.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QMap>
#include <QVariantMap>

#include "drives/driveslog.h"
#include "drives/udisks.h"

namespace {
using namespace udisks;
// One minute for the PowerOff or Eject call.
constexpr int kPowerOffTimeoutMs = 60'000;

// The mounted filesystems on a drive, as (block object, number of mount points).
QMap<QString, int> MountedOn(const QString& driveObject, const UdisksObjects& objects) {
    QMap<QString, int> mounted;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        // Only objects with both Block and Filesystem interfaces are counted.
        if (!it->contains(kBlock) || !it->contains(kFilesystem)) continue;
        // A Block's Drive property links it to its drive. A value that is not an object path gives
        // an empty path, which never matches, as OnLook rejects an empty driveObject.
        if (it->value(kBlock).value(QStringLiteral("Drive")).value<QDBusObjectPath>().path() != driveObject) continue;
        const auto points = ByteStringList(it->value(kFilesystem).value(QStringLiteral("MountPoints")));
        // Keyed by block object path, so OnLook's firstKey takes the lowest one. Unreadable or
        // empty mount lists are not recorded.
        if (points && !points->isEmpty()) mounted.insert(it.key(), int(points->size()));
    }
    return mounted;
}

const char* StepName(EjectStep step) {
    switch (step) {
        case EjectStep::Look:
            return "asking what is mounted";
        case EjectStep::NotListed:
            return "finding the drive";
        case EjectStep::StillMounted:
            return "unmounting everything";
        case EjectStep::Unmount:
            return "unmounting";
    }
    return "?";
}
}  // namespace

DriveEjectJob::DriveEjectJob(RemovableDrive drive, QObject* parent) : UdisksJob(parent), drive_(std::move(drive)) {}

void DriveEjectJob::Start() { Look(); }

// What is still mounted on the drive, read anew before each step: the service may unmount one
// mount point a call, and a second partition may be mounted too.
void DriveEjectJob::Look() {
    AskListed([this](QDBusPendingCallWatcher* call) { OnLook(call); });
}

void DriveEjectJob::OnLook(QDBusPendingCallWatcher* call) {
    const std::expected<UdisksObjects, BusError> listed = UdisksObjectsIn(call->reply());
    if (!listed) return Fail(EjectStep::Look, listed.error());
    const UdisksObjects& objects = *listed;
    // An empty or no longer listed drive object fails with no service error, so EjectFailure.error
    // stays empty.
    if (drive_.driveObject.isEmpty() || !objects.contains(drive_.driveObject)) return Fail(EjectStep::NotListed);
    const QMap<QString, int> mounted = MountedOn(drive_.driveObject, objects);
    int points = 0;
    // Sums over all filesystems: two partitions with one mount point each give 2.
    for (int n : mounted) points += n;
    switch (Looked(points)) {
        case AfterLook::NothingMounted: {
            const QVariantMap drive = objects.value(drive_.driveObject).value(kDrive);
            return PowerOff(drive.value(QStringLiteral("CanPowerOff")).toBool(),
                            drive.value(QStringLiteral("Ejectable")).toBool());
        }
        case AfterLook::Unmount:
            // Unmounts only the first filesystem, then Look reads everything anew, until nothing
            // is mounted or Looked gives up.
            return Unmount(
                mounted.firstKey(), [this] { Look(); },
                [this](const BusError& error) { Fail(EjectStep::Unmount, error); });
        case AfterLook::GiveUp:
            return Fail(EjectStep::StillMounted);
    }
}

void DriveEjectJob::PowerOff(bool canPowerOff, bool ejectable) {
    if (!canPowerOff && !ejectable) {
        emit Finished({});  // unmounted is all that can be done: it is safe to pull out
        return;
    }
    // PowerOff is chosen over Eject when both are possible.
    const QString method = canPowerOff ? QStringLiteral("PowerOff") : QStringLiteral("Eject");
    Call(drive_.driveObject, kDrive, method, {QVariantMap{}}, kPowerOffTimeoutMs,
         [this, method](QDBusPendingCallWatcher* w) {
        if (w->isError())
            qCWarning(lcDrives) << method << "of" << drive_.driveObject
                                << "failed after unmounting:" << w->error().name() << w->error().message();
        emit Finished({});
    });
}

// The log line names the "eject" operation and the step's wording; the window gets the step and
// error as plain values.
void DriveEjectJob::Fail(EjectStep step, const BusError& error) {
    LogFailure("eject", drive_.driveObject, StepName(step), error);
    emit Finished(std::unexpected(EjectFailure{step, error}));
}
