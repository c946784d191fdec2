#include "drives/driveformat.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QVariantMap>
#include <expected>
#include <optional>

#include "drives/driveslog.h"
#include "drives/udisks.h"

namespace {
using udisks::kBlock;
using udisks::kFilesystem;
using udisks::kManager;
using udisks::kManagerObject;

// Zeroing a large drive takes hours.
constexpr int kFormatTimeoutMs = 24 * 3'600'000;
constexpr int kMountTimeoutMs = 2 * 60'000;

// Manager.CanFormat answers a struct (available, missing utility); nullopt for another reply.
std::optional<bool> CanFormatIn(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const QVariant value = reply.arguments().first();
    if (!value.canConvert<QDBusArgument>()) return std::nullopt;
    const QDBusArgument arg = value.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("(bs)")) return std::nullopt;
    bool available = false;
    QString utility;
    arg.beginStructure();
    arg >> available >> utility;
    arg.endStructure();
    return available;
}

// The mount points in a reply to Properties.Get; or the error the reply is (empty for another
// answer).
std::expected<QList<QByteArray>, BusError> MountPointsIn(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ErrorMessage) return std::unexpected(BusErrorOf(QDBusError(reply)));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::unexpected(BusError{});
    const std::optional<QList<QByteArray>> points =
        ByteStringList(qvariant_cast<QDBusVariant>(reply.arguments().first()).variant());
    if (!points) return std::unexpected(BusError{});
    return *points;
}

const char* StepName(FormatStep step) {
    switch (step) {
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

// The drive as UDisks2 lists it now under the letter it was given; nullopt when it is not listed
// as a mounted removable drive any more.
std::optional<RemovableDrive> ListedNow(const QList<RemovableFilesystem>& now, const QString& blockObject,
                                        const DriveLetters& letters) {
    for (const RemovableFilesystem& fs : now) {
        if (fs.blockObject != blockObject) continue;
        RemovableDrive drive;
        static_cast<RemovableFilesystem&>(drive) = fs;
        drive.letter = letters.Of(fs).value_or(QChar());
        return drive;
    }
    return std::nullopt;
}
}  // namespace

FormatTypesQuery::FormatTypesQuery(QStringList types, QObject* parent) : UdisksJob(parent), types_(std::move(types)) {}

void FormatTypesQuery::Start() {
    available_ = QList<bool>(types_.size(), false);
    left_ = int(types_.size());
    if (left_ == 0) {
        emit Answered({}, {});
        return;
    }
    for (int i = 0; i < types_.size(); ++i)
        Call(kManagerObject, kManager, QStringLiteral("CanFormat"), {types_[i]}, kUdisksCallTimeoutMs,
             [this, i](QDBusPendingCallWatcher* w) { OnAnswer(i, w); });
}

void FormatTypesQuery::OnAnswer(int i, QDBusPendingCallWatcher* call) {
    const BusError error = call->isError() ? BusErrorOf(call->error()) : BusError{};
    if (error.NoAnswer())
        unanswered_ = error;
    else
        available_[i] = CanFormatIn(call->reply()).value_or(true);
    if (--left_ > 0) return;
    QStringList available;
    for (int j = 0; j < types_.size(); ++j)
        if (available_[j]) available.append(types_[j]);
    emit Answered(available, unanswered_);
}

DriveFormatJob::DriveFormatJob(FormatRequest request, const DriveLetters& letters, QObject* parent)
    : UdisksJob(parent), request_(std::move(request)), letters_(letters) {}

// Just before anything is done to it, the drive must be the one the user chose: a stick swapped
// for another reuses the kernel's name and the freed letter, and must never be formatted.
void DriveFormatJob::Start() {
    AskListed([this](QDBusPendingCallWatcher* call) { OnListed(call); });
}

void DriveFormatJob::OnListed(QDBusPendingCallWatcher* call) {
    const std::expected<QList<RemovableFilesystem>, BusError> now = RemovableFilesystemsIn(call->reply());
    if (!now) return Fail(FormatStep::CheckDrive, now.error());
    const std::optional<RemovableDrive> listed = ListedNow(*now, request_.drive.blockObject, letters_);
    if (!listed || !Unchanged(request_.drive, *listed)) return Fail(FormatStep::CheckDrive);
    UnmountNext();
}

void DriveFormatJob::UnmountNext() {
    Call(request_.drive.blockObject, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
         {kFilesystem, QStringLiteral("MountPoints")}, kUdisksCallTimeoutMs,
         [this](QDBusPendingCallWatcher* call) { OnMountPoints(call); });
}

void DriveFormatJob::OnMountPoints(QDBusPendingCallWatcher* call) {
    const std::expected<QList<QByteArray>, BusError> points = MountPointsIn(call->reply());
    if (!points) return Fail(FormatStep::ReadMounts, points.error());
    switch (Looked(int(points->size()))) {
        case AfterLook::NothingMounted:
            return Format();
        case AfterLook::Unmount:
            return Unmount(
                request_.drive.blockObject, [this] { UnmountNext(); },
                [this](const BusError& error) { Fail(FormatStep::Unmount, error); });
        case AfterLook::GiveUp:
            return Fail(FormatStep::Unmount);
    }
}

void DriveFormatJob::Format() {
    QVariantMap options{{QStringLiteral("label"), request_.label}, {QStringLiteral("update-partition-type"), true}};
    if (request_.full) options.insert(QStringLiteral("erase"), QStringLiteral("zero"));
    Call(request_.drive.blockObject, kBlock, QStringLiteral("Format"), {request_.type, options}, kFormatTimeoutMs,
         [this](QDBusPendingCallWatcher* w) {
        // Often the old file system is untouched after a failure (say, the user refused the
        // password): mount it again so the drive stays usable, and report the format's error.
        if (w->isError()) return MountAgain(std::unexpected(FormatFailure{FormatStep::Format, BusErrorOf(w->error())}));
        MountAgain({});
    });
}

// A failed format's error stands; a mount that fails after a format that worked is the error.
void DriveFormatJob::MountAgain(const FormatResult& result) {
    Call(request_.drive.blockObject, kFilesystem, QStringLiteral("Mount"), {QVariantMap{}}, kMountTimeoutMs,
         [this, result](QDBusPendingCallWatcher* w) {
        if (result && w->isError()) {
            qCWarning(lcDrives) << "formatted" << request_.drive.blockObject
                                << "but mounting it again failed:" << w->error().name() << w->error().message();
            emit Finished(std::unexpected(FormatFailure{FormatStep::MountAgain, BusErrorOf(w->error())}));
            return;
        }
        if (!result) return Fail(result.error().step, result.error().error);
        emit Finished(result);
    });
}

void DriveFormatJob::Fail(FormatStep step, const BusError& error) {
    LogFailure("format", request_.drive.blockObject, StepName(step), error);
    emit Finished(std::unexpected(FormatFailure{step, error}));
}
