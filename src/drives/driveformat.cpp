#include "drives/driveformat.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QVariantMap>
#include <optional>

#include "drives/drives.h"
#include "drives/driveslog.h"
#include "drives/udisks.h"

namespace {
using udisks::kBlock;
using udisks::kFilesystem;
using udisks::kManager;
using udisks::kManagerObject;
using udisks::kService;

constexpr int kQuickTimeoutMs = 5'000;
// Unmounting flushes what is still cached for a slow stick; zeroing a large drive takes hours.
constexpr int kUnmountTimeoutMs = 10 * 60'000;
constexpr int kFormatTimeoutMs = 24 * 3'600'000;
constexpr int kMountTimeoutMs = 2 * 60'000;

QDBusMessage MethodCall(const QString& object, const QString& interface, const QString& method,
                        const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, object, interface, method);
    call.setArguments(args);
    // Formatting needs the administrator's consent on most desktops: let polkit ask for it.
    call.setInteractiveAuthorizationAllowed(true);
    return call;
}

// The mount points of the file system on a block object; nullopt when they cannot be read.
std::optional<QList<QByteArray>> MountPoints(const QString& blockObject) {
    const QDBusMessage call = MethodCall(blockObject, QStringLiteral("org.freedesktop.DBus.Properties"),
                                         QStringLiteral("Get"), {kFilesystem, QStringLiteral("MountPoints")});
    const QDBusMessage reply = UdisksBus().call(call, QDBus::Block, kQuickTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return ByteStringList(qvariant_cast<QDBusVariant>(reply.arguments().first()).variant());
}

// Manager.CanFormat answers a struct (available, missing utility); nullopt when it does not answer.
std::optional<bool> CanFormat(const QString& type) {
    const QDBusMessage call = MethodCall(kManagerObject, kManager, QStringLiteral("CanFormat"), {type});
    const QDBusMessage reply = UdisksBus().call(call, QDBus::Block, kQuickTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const QVariant value = reply.arguments().first();
    if (!value.canConvert<QDBusArgument>()) return std::nullopt;
    const QDBusArgument arg = value.value<QDBusArgument>();
    bool available = false;
    QString utility;
    arg.beginStructure();
    arg >> available >> utility;
    arg.endStructure();
    return available;
}

const char* StepName(FormatStep step) {
    switch (step) {
        case FormatStep::None:
            return "nothing";
        case FormatStep::CheckDrive:
            return "checking the drive";
        case FormatStep::ReadMounts:
            return "reading its mount points";
        case FormatStep::Unmount:
            return "unmounting";
        case FormatStep::Format:
            return "formatting";
        case FormatStep::MountAgain:
            return "mounting again";
    }
    return "?";
}

bool StillTheRemovableDrive(const FormatRequest& request) {
    for (const RemovableDrive& drive : RemovableDrives())
        if (drive.letter == request.letter) return drive.blockObject == request.blockObject;
    return false;
}
}  // namespace

QStringList AvailableFormatTypes(const QStringList& types) {
    QStringList available;
    for (const QString& type : types)
        if (CanFormat(type).value_or(true)) available.append(type);
    return available;
}

DriveFormatJob::DriveFormatJob(FormatRequest request, QObject* parent)
    : QObject(parent), request_(std::move(request)) {}

void DriveFormatJob::Start() {
    if (!StillTheRemovableDrive(request_)) {
        Fail(FormatStep::CheckDrive);
        return;
    }
    const auto points = MountPoints(request_.blockObject);
    if (!points) {
        Fail(FormatStep::ReadMounts);
        return;
    }
    // One more try than there are mount points: a service that unmounts one at a time
    // needs that many calls, and one that never succeeds must not keep us looping.
    unmountsLeft_ = int(points->size()) + 1;
    UnmountNext();
}

QDBusPendingCallWatcher* DriveFormatJob::Call(const QString& interface, const QString& method, const QVariantList& args,
                                              int timeoutMs) {
    const QDBusMessage call = MethodCall(request_.blockObject, interface, method, args);
    return new QDBusPendingCallWatcher(UdisksBus().asyncCall(call, timeoutMs), this);
}

void DriveFormatJob::UnmountNext() {
    const auto points = MountPoints(request_.blockObject);
    if (!points) {
        Fail(FormatStep::ReadMounts);
        return;
    }
    if (points->isEmpty()) {
        Format();
        return;
    }
    if (unmountsLeft_-- <= 0) {
        Fail(FormatStep::Unmount);
        return;
    }
    auto* watcher = Call(kFilesystem, QStringLiteral("Unmount"), {QVariantMap{}}, kUnmountTimeoutMs);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError()) {
            Fail(FormatStep::Unmount, BusErrorOf(w->error()));
            return;
        }
        UnmountNext();
    });
}

void DriveFormatJob::Format() {
    QVariantMap options{{QStringLiteral("label"), request_.label}, {QStringLiteral("update-partition-type"), true}};
    if (request_.full) options.insert(QStringLiteral("erase"), QStringLiteral("zero"));
    auto* watcher = Call(kBlock, QStringLiteral("Format"), {request_.type, options}, kFormatTimeoutMs);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError()) {
            // Often the old file system is untouched (say, the user refused the password):
            // mount it again so the drive stays usable, and report the format's error.
            MountAgain({false, FormatStep::Format, BusErrorOf(w->error())});
            return;
        }
        MountAgain({true, FormatStep::None, {}});
    });
}

// A failed format's error stands; a mount that fails after a format that worked is the error.
void DriveFormatJob::MountAgain(const FormatResult& result) {
    auto* watcher = Call(kFilesystem, QStringLiteral("Mount"), {QVariantMap{}}, kMountTimeoutMs);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, result](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (result.formatted && w->isError()) {
            qCWarning(lcDrives) << "formatted" << request_.blockObject
                                << "but mounting it again failed:" << w->error().name() << w->error().message();
            emit Finished({true, FormatStep::MountAgain, BusErrorOf(w->error())});
            return;
        }
        if (!result.formatted) return Fail(result.failedAt, result.error);
        emit Finished(result);
    });
}

void DriveFormatJob::Fail(FormatStep step, const BusError& error) {
    qCWarning(lcDrives) << "format of" << request_.blockObject << "failed at" << StepName(step) << error.name
                        << error.message;
    emit Finished({false, step, error});
}
