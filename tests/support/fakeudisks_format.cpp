#include "support/fakeudisks_format.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QVariantMap>

#include "support/fakeudisks.h"

namespace fakeformat {
namespace {
using fakeudisks::MockMethod;
const QString kFilesystem = QString::fromLatin1(FakeUdisks::kFilesystemInterface);
const QString kBlock = QString::fromLatin1(FakeUdisks::kBlockInterface);
// Not a UDisks2 interface; it exists only so Calls can reach the recorded list through CallMock.
const QString kRecorder = QStringLiteral("org.tarn.Test.Recorder");

// Python run by the stand-in; `self` is the block object, which keeps the record.
const char* const kRecord = "self.tarn_calls = getattr(self, 'tarn_calls', []) + [text]\n";

// tarn_mounted is stored only by the first successful Unmount, so later unmounts never overwrite
// the point Mount will restore.
const char* const kUnmount =
    "fs = 'org.freedesktop.UDisks2.Filesystem'\n"
    "points = list(self.props[fs]['MountPoints'])\n"
    "text = 'Unmount'\n"
    "%1"
    "if not points:\n"
    "    raise dbus.exceptions.DBusException('Not mounted', name='org.freedesktop.UDisks2.Error.NotMounted')\n"
    "if not hasattr(self, 'tarn_mounted'):\n"
    "    self.tarn_mounted = points[0]\n"
    "self.Set(fs, 'MountPoints', dbus.Array(points[1:], signature='ay'))\n";

// Keys are sorted and booleans written as true/false, so Format("vfat", {label: "X", erase:
// false}) records "Format vfat erase=false label=X".
const char* const kFormat =
    "text = 'Format ' + str(args[0])\n"
    "for k in sorted(args[1]):\n"
    "    v = args[1][k]\n"
    "    text += ' %s=%s' % (k, ('true' if v else 'false') if isinstance(v, dbus.Boolean) else str(v))\n"
    "%1";

// Raises Failed when no Unmount has stored a point; otherwise returns that point as text, with
// trailing NUL bytes stripped and undecodable bytes kept through surrogateescape.
const char* const kMount =
    "text = 'Mount'\n"
    "%1"
    "point = getattr(self, 'tarn_mounted', None)\n"
    "if point is None:\n"
    "    raise dbus.exceptions.DBusException('Nothing to mount', name='org.freedesktop.UDisks2.Error.Failed')\n"
    "self.Set('org.freedesktop.UDisks2.Filesystem', 'MountPoints', dbus.Array([point], signature='ay'))\n"
    "ret = bytes(point).rstrip(b'\\0').decode('utf-8', 'surrogateescape')\n";

QString Raise(const QString& message) {
    QString quoted = message;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QStringLiteral("raise dbus.exceptions.DBusException('%1', name='org.freedesktop.UDisks2.Error.Failed')\n")
        .arg(quoted);
}

// Fills the %1 of the snippet with kRecord and appends after behind the whole snippet, so
// FailFormat records the call before raising.
QString WithRecord(const char* code, const QString& after = QString()) {
    return QString::fromLatin1(code).arg(QString::fromLatin1(kRecord)) + after;
}
}  // namespace

void AddFormatMethods(const QString& blockObject) {
    FakeUdisks& udisks = FakeUdisks::Instance();
    udisks.AddMethod(blockObject, kFilesystem, QStringLiteral("Unmount"), QStringLiteral("a{sv}"), QString(),
                     WithRecord(kUnmount));
    udisks.AddMethod(blockObject, kBlock, QStringLiteral("Format"), QStringLiteral("sa{sv}"), QString(),
                     WithRecord(kFormat));
    udisks.AddMethod(blockObject, kFilesystem, QStringLiteral("Mount"), QStringLiteral("a{sv}"), QStringLiteral("s"),
                     WithRecord(kMount));
    // Returns the recorded list as "as"; an object with no call yet gives an empty list.
    udisks.AddMethod(blockObject, kRecorder, QStringLiteral("Calls"), QString(), QStringLiteral("as"),
                     QStringLiteral("ret = dbus.Array(getattr(self, 'tarn_calls', []), signature='s')\n"));
}

void FailFormat(const QString& blockObject, const QString& message) {
    FakeUdisks::Instance().AddMethod(blockObject, kBlock, QStringLiteral("Format"), QStringLiteral("sa{sv}"), QString(),
                                     WithRecord(kFormat, Raise(message)));
}

// Built by hand instead of from kUnmount, so a failing Unmount neither stores tarn_mounted nor
// changes MountPoints.
void FailUnmount(const QString& blockObject, const QString& message) {
    FakeUdisks::Instance().AddMethod(blockObject, kFilesystem, QStringLiteral("Unmount"), QStringLiteral("a{sv}"),
                                     QString(), QStringLiteral("text = 'Unmount'\n") + kRecord + Raise(message));
}

void AddManager(const QStringList& availableTypes) {
    // Both metatypes must be registered before a QList<MockMethod> can be marshalled as the method
    // list of AddObject below.
    qDBusRegisterMetaType<MockMethod>();
    qDBusRegisterMetaType<QList<MockMethod>>();
    // The match is against whole entries: types {"vfat", "exfat"} make 'vfat,exfat', so
    // CanFormat("ntfs") returns (false, "mkfs.ntfs") and CanFormat("vfat") returns (true, "").
    const QString code = QStringLiteral(
                             "ok = args[0] in '%1'.split(',')\n"
                             "ret = (dbus.Boolean(ok), '' if ok else 'mkfs.' + args[0])\n")
                             .arg(availableTypes.join(QLatin1Char(',')));
    const QList<MockMethod> methods{{QStringLiteral("CanFormat"), QStringLiteral("s"), QStringLiteral("(bs)"), code}};
    FakeUdisks::Instance().CallMock(
        QString::fromLatin1(FakeUdisks::kRoot), QStringLiteral("AddObject"),
        {QStringLiteral("/org/freedesktop/UDisks2/Manager"), QStringLiteral("org.freedesktop.UDisks2.Manager"),
         QVariantMap{{QStringLiteral("Version"), QStringLiteral("2.9.4")}}, QVariant::fromValue(methods)});
}

QStringList Calls(const QString& blockObject) {
    const QDBusMessage reply = FakeUdisks::Instance().CallMock(blockObject, QStringLiteral("Calls"), {}, kRecorder);
    // value(0) yields an empty list if the reply carries no arguments.
    return reply.arguments().value(0).toStringList();
}

void SetProperty(const QString& object, const QString& interface, const QString& name, const QVariant& value) {
    // The value is wrapped in QDBusVariant so it is sent with signature v, as Properties.Set
    // expects.
    FakeUdisks::Instance().CallMock(object, QStringLiteral("Set"),
                                    {interface, name, QVariant::fromValue(QDBusVariant(value))},
                                    QStringLiteral("org.freedesktop.DBus.Properties"));
}
}  // namespace fakeformat
