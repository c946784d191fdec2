#include "support/fakeudisks_eject.h"

#include "support/fakeudisks.h"

namespace fakeeject {
namespace {
const QString kFilesystem = QString::fromLatin1(FakeUdisks::kFilesystemInterface);
const QString kDrive = QString::fromLatin1(FakeUdisks::kDriveInterface);

// Each call drops the first mount point, so a filesystem with two points needs two Unmount calls;
// with none left it raises NotMounted, after the call was already recorded.
const char* const kUnmount =
    "fs = 'org.freedesktop.UDisks2.Filesystem'\n"
    "points = list(self.props[fs]['MountPoints'])\n"
    "if not points:\n"
    "    raise dbus.exceptions.DBusException('Not mounted', name='org.freedesktop.UDisks2.Error.NotMounted')\n"
    "self.Set(fs, 'MountPoints', dbus.Array(points[1:], signature='ay'))\n";

// Backslashes are escaped before quotes so the message survives inside a single-quoted Python
// literal: it's becomes it\'s. name becomes the last part of the error name, e.g. "Failed" gives
// org.freedesktop.UDisks2.Error.Failed.
QString Raise(const QString& message, const char* name) {
    QString quoted = message;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QStringLiteral("raise dbus.exceptions.DBusException('%1', name='org.freedesktop.UDisks2.Error.%2')\n")
        .arg(quoted, QLatin1String(name));
}

// after is Python placed behind the recording line, so the call is recorded even when after
// raises. Drive methods here take only the options dictionary and return nothing.
void AddDriveMethod(const QString& blockObject, const QString& name, const QString& after = QString()) {
    FakeUdisks& udisks = FakeUdisks::Instance();
    udisks.AddMethod(udisks.DriveObject(blockObject), kDrive, name, QStringLiteral("a{sv}"), QString(),
                     FakeUdisks::RecordCall(name) + after);
}
}  // namespace

void AddEjectMethods(const QString& blockObject) {
    FakeUdisks::Instance().AddMethod(blockObject, kFilesystem, QStringLiteral("Unmount"), QStringLiteral("a{sv}"),
                                     QString(), FakeUdisks::RecordCall(QStringLiteral("Unmount")) + kUnmount);
    AddDriveMethod(blockObject, QStringLiteral("PowerOff"));
    AddDriveMethod(blockObject, QStringLiteral("Eject"));
}

void FailUnmount(const QString& blockObject, const QString& message) {
    FakeUdisks::Instance().AddMethod(blockObject, kFilesystem, QStringLiteral("Unmount"), QStringLiteral("a{sv}"),
                                     QString(),
                                     FakeUdisks::RecordCall(QStringLiteral("Unmount")) + Raise(message, "DeviceBusy"));
}

void FailPowerOff(const QString& blockObject, const QString& message) {
    AddDriveMethod(blockObject, QStringLiteral("PowerOff"), Raise(message, "Failed"));
}
}  // namespace fakeeject
