#pragma once
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <expected>
#include <optional>

#include "drives/buserror.h"
#include "drives/removablefilesystem.h"

// Asks UDisks2 on the system bus once (at most kUdisksCallTimeoutMs), blocking the caller; or
// why not: the bus or the service cannot be reached, or it answers with something unexpected.
std::expected<QList<RemovableFilesystem>, BusError> QueryRemovableFilesystems();

// The removable filesystems in a reply to ObjectManager.GetManagedObjects; or the error the
// reply is (empty for an answer that is not a list of objects).
std::expected<QList<RemovableFilesystem>, BusError> RemovableFilesystemsIn(const QDBusMessage& reply);
QDBusMessage GetManagedObjectsCall();
// The same call without waiting (at most kUdisksCallTimeoutMs): its answer comes to the
// returned watcher, owned by `owner`.
QDBusPendingCallWatcher* AskManagedObjects(const QDBusConnection& bus, QObject* owner);

// A reply to GetManagedObjects as object path -> interface -> properties; or the error the reply
// is (empty for an answer that is not a list of objects).
using UdisksObjects = QMap<QString, QMap<QString, QVariantMap>>;
std::expected<UdisksObjects, BusError> UdisksObjectsIn(const QDBusMessage& reply);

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
// away since), the next call connects again. Connecting never waits more than about half a
// second: a bus daemon that does not answer gives a connection that is not connected, and is
// not asked again for a few seconds. While another thread is connecting, the same.
QDBusConnection UdisksBus();

// The connection UdisksBus() made, when it is up now; otherwise one that is not connected.
// Never connects, so it never waits.
QDBusConnection UdisksBusIfConnected();

// How long one UDisks2 call that should answer at once may take: past it, UDisks2 did not answer.
inline constexpr int kUdisksCallTimeoutMs = 2000;
