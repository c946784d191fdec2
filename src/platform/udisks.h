#pragma once
#include <QByteArray>
#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

// A mounted filesystem on a drive a user can unplug, as UDisks2 reports it now.
struct RemovableFilesystem {
    QString blockObject;    // UDisks2 object path of its block device
    QByteArray mountPoint;  // first mount point, native bytes
    QString device;
    QString label;
    uint64_t size = 0;
};

// Asks UDisks2 on the system bus once (at most about a second). Empty when the bus or the
// service cannot be reached or answers with something unexpected.
QList<RemovableFilesystem> QueryRemovableFilesystems();

// A list of byte strings as UDisks2 sends them ("aay", such as MountPoints), each cut at its
// closing NUL; nullopt when the value is no such list.
std::optional<QList<QByteArray>> ByteStringList(const QVariant& value);

// Names on the UDisks2 service.
namespace udisks {
inline const QString kService = QStringLiteral("org.freedesktop.UDisks2");
inline const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
inline const QString kManagerObject = QStringLiteral("/org/freedesktop/UDisks2/Manager");
inline const QString kManager = QStringLiteral("org.freedesktop.UDisks2.Manager");
inline const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
inline const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
inline const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");
}  // namespace udisks

// The system bus as UDisks2 is reached on it: a connection of our own rather than the cached
// QDBusConnection::systemBus(), so that when the bus was not there at the first call (or went
// away since), the next call connects again.
QDBusConnection UdisksBus();
