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

bool StillTheRemovableDrive(const FormatRequest& request) {
    for (const RemovableDrive& drive : RemovableDrives())
        if (drive.letter == request.letter) return drive.blockObject == request.blockObject;
    return false;
}

QString ErrorText(const QDBusError& error) { return error.message().isEmpty() ? error.name() : error.message(); }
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
        Fail(tr("驱动器 %1: 已不是原来的可移动磁盘（可能已被拔出），未进行格式化。").arg(request_.letter));
        return;
    }
    const auto points = MountPoints(request_.blockObject);
    if (!points) {
        Fail(tr("无法读取驱动器 %1: 的挂载信息，未进行格式化。").arg(request_.letter));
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
        Fail(tr("无法读取驱动器 %1: 的挂载信息，未进行格式化。").arg(request_.letter));
        return;
    }
    if (points->isEmpty()) {
        Format();
        return;
    }
    if (unmountsLeft_-- <= 0) {
        Fail(tr("无法卸载驱动器 %1:，未进行格式化。").arg(request_.letter));
        return;
    }
    auto* watcher = Call(kFilesystem, QStringLiteral("Unmount"), {QVariantMap{}}, kUnmountTimeoutMs);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError()) {
            Fail(tr("无法卸载驱动器 %1:，未进行格式化：%2").arg(request_.letter).arg(ErrorText(w->error())));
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
            MountAgain(false, tr("格式化失败：%1").arg(ErrorText(w->error())));
            return;
        }
        MountAgain(true, QString());
    });
}

void DriveFormatJob::MountAgain(bool formatted, const QString& formatError) {
    auto* watcher = Call(kFilesystem, QStringLiteral("Mount"), {QVariantMap{}}, kMountTimeoutMs);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, formatted, formatError](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (!formatted) {
            Fail(formatError);
        } else if (w->isError()) {
            emit Finished(true, tr("格式化已完成，但未能重新挂载驱动器：%1").arg(ErrorText(w->error())));
        } else {
            emit Finished(true, QString());
        }
    });
}

void DriveFormatJob::Fail(const QString& error) { emit Finished(false, error); }
