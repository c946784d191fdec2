#include "drives/driveeject.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QMap>
#include <QVariantMap>

#include "drives/driveslog.h"
#include "drives/udisks.h"

namespace {
using namespace udisks;
// Unmounting writes out what is still cached for a slow stick.
constexpr int kUnmountTimeoutMs = 10 * 60'000;
constexpr int kPowerOffTimeoutMs = 60'000;

// The mounted filesystems on a drive, as (block object, number of mount points).
QMap<QString, int> MountedOn(const QString& driveObject, const UdisksObjects& objects) {
    QMap<QString, int> mounted;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (!it->contains(kBlock) || !it->contains(kFilesystem)) continue;
        if (it->value(kBlock).value(QStringLiteral("Drive")).value<QDBusObjectPath>().path() != driveObject) continue;
        const auto points = ByteStringList(it->value(kFilesystem).value(QStringLiteral("MountPoints")));
        if (points && !points->isEmpty()) mounted.insert(it.key(), int(points->size()));
    }
    return mounted;
}

const char* StepName(EjectStep step) {
    switch (step) {
        case EjectStep::None:
            return "nothing";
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

DriveEjectJob::DriveEjectJob(RemovableDrive drive, QObject* parent) : QObject(parent), drive_(std::move(drive)) {}

void DriveEjectJob::Start() { Look(); }

QDBusPendingCallWatcher* DriveEjectJob::Call(const QString& object, const QString& interface, const QString& method,
                                             int timeoutMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, object, interface, method);
    call.setArguments({QVariantMap{}});
    // Ejecting may need the administrator's consent (a drive another user plugged in): let polkit ask.
    call.setInteractiveAuthorizationAllowed(true);
    return new QDBusPendingCallWatcher(UdisksBusIfConnected().asyncCall(call, timeoutMs), this);
}

// What is still mounted on the drive, read anew before each step: the service may unmount one
// mount point a call, and a second partition may be mounted too.
void DriveEjectJob::Look() {
    auto* call = AskManagedObjects(UdisksBusIfConnected(), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &DriveEjectJob::OnLook);
}

void DriveEjectJob::OnLook(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    if (call->isError()) return Fail(EjectStep::Look, BusErrorOf(call->error()));
    const std::optional<UdisksObjects> listed = UdisksObjectsIn(call->reply());
    if (!listed) return Fail(EjectStep::Look);
    const UdisksObjects& objects = *listed;
    if (drive_.driveObject.isEmpty() || !objects.contains(drive_.driveObject)) return Fail(EjectStep::NotListed);
    const QMap<QString, int> mounted = MountedOn(drive_.driveObject, objects);
    if (unmountsLeft_ < 0) {
        unmountsLeft_ = 1;
        for (int points : mounted) unmountsLeft_ += points;
    }
    if (mounted.isEmpty()) {
        const QVariantMap drive = objects.value(drive_.driveObject).value(kDrive);
        PowerOff(drive.value(QStringLiteral("CanPowerOff")).toBool(),
                 drive.value(QStringLiteral("Ejectable")).toBool());
    } else if (unmountsLeft_-- > 0) {
        Unmount(mounted.firstKey());
    } else {
        Fail(EjectStep::StillMounted);
    }
}

void DriveEjectJob::Unmount(const QString& block) {
    auto* call = Call(block, kFilesystem, QStringLiteral("Unmount"), kUnmountTimeoutMs);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, block](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError()) return Fail(EjectStep::Unmount, BusErrorOf(w->error()));
        Look();
    });
}

void DriveEjectJob::PowerOff(bool canPowerOff, bool ejectable) {
    if (!canPowerOff && !ejectable) {
        emit Finished({true, EjectStep::None, {}});  // unmounted is all that can be done: it is safe to pull out
        return;
    }
    const QString method = canPowerOff ? QStringLiteral("PowerOff") : QStringLiteral("Eject");
    auto* call = Call(drive_.driveObject, kDrive, method, kPowerOffTimeoutMs);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError())
            qCWarning(lcDrives) << method << "of" << drive_.driveObject
                                << "failed after unmounting:" << w->error().name() << w->error().message();
        emit Finished({true, EjectStep::None, {}});
    });
}

void DriveEjectJob::Fail(EjectStep step, const BusError& error) {
    qCWarning(lcDrives) << "eject of" << drive_.driveObject << "failed at" << StepName(step) << error.name
                        << error.message;
    emit Finished({false, step, error});
}
