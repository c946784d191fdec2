/*
 * Connects to the system bus under a named connection, asks UDisks2 for its object tree, and turns
 * the reply into the mounted file systems of removable drives that are not optical. UdisksBus
 * makes the connection: it probes the address first and backs off after a failed probe.
 * UdisksBusIfConnected only returns a connection that is already up. RemovableFilesystemsIn walks
 * the parsed tree and joins each block object to its drive object. Callers either ask
 * asynchronously through AskManagedObjects or block in QueryRemovableFilesystems; both calls are
 * bounded by kUdisksCallTimeoutMs.
 */
#include "drives/udisks.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QMap>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <mutex>

#include "drives/busprobe.h"
#include "drives/driveslog.h"

namespace {
const QString kConnectionName = QStringLiteral("tarn-udisks");
// A QDBusConnection by this name is the failure value, which callers detect with isConnected.
const QString kNoConnection = QStringLiteral("tarn-udisks-none");  // never connected
constexpr int kProbeTimeoutMs = 500;
constexpr int kRetryAfterMs = 3000;

using Interfaces = QMap<QString, QVariantMap>;
using Objects = UdisksObjects;  // sorted by object path

QString SystemBusAddress() {
    const QByteArray address = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    // With DBUS_SYSTEM_BUS_ADDRESS unset, the standard system bus socket is used.
    if (address.isEmpty()) return QStringLiteral("unix:path=/var/run/dbus/system_bus_socket");
    return QString::fromLocal8Bit(address);
}

// UDisks2 sends paths as NUL-terminated byte strings.
QByteArray CutAtNul(const QByteArray& bytes) {
    // "/media/a\0" gives "/media/a"; a string with no NUL is kept whole.
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}
}  // namespace

namespace {
// Shared by every thread that calls UdisksBus; the mutex guards the failed address and its retry
// deadline.
struct Connecting {
    std::mutex mutex;
    QString failedAddress;  // the address that did not answer last, and when
    QDeadlineTimer retryAt;
};

Connecting& ConnectingState() {
    static Connecting state;
    return state;
}
}  // namespace

QDBusConnection UdisksBusIfConnected() {
    QDBusConnection bus(kConnectionName);
    // Never connects, so it never waits on the bus.
    return bus.isConnected() ? bus : QDBusConnection(kNoConnection);
}

QDBusConnection UdisksBus() {
    QDBusConnection bus(kConnectionName);
    if (bus.isConnected()) return bus;
    Connecting& state = ConnectingState();
    // While one thread is probing or connecting, the others return unconnected at once instead of
    // waiting behind it.
    std::unique_lock lock(state.mutex, std::try_to_lock);
    if (!lock) return QDBusConnection(kNoConnection);
    bus = QDBusConnection(kConnectionName);  // another thread may have connected meanwhile
    if (bus.isConnected()) return bus;
    const QString addresses = SystemBusAddress();
    // After a failed probe, the same address is not probed again for kRetryAfterMs (3 s), and a
    // call in that time returns unconnected; a changed address is probed at once.
    if (addresses == state.failedAddress && !state.retryAt.hasExpired()) return QDBusConnection(kNoConnection);
    // connectToBus hands back any existing connection of the same name, even a dead one, so the
    // old connection is dropped first.
    QDBusConnection::disconnectFromBus(kConnectionName);
    const std::optional<QString> address = AnsweringBusAddress(addresses, kProbeTimeoutMs);
    if (!address) {
        qCWarning(lcDrives) << "the system bus does not answer at" << addresses;
        state.failedAddress = addresses;
        state.retryAt = QDeadlineTimer(kRetryAfterMs);
        return QDBusConnection(kNoConnection);
    }
    // Success clears the back-off, so a later failure starts a fresh 3 s wait.
    state.failedAddress.clear();
    bus = QDBusConnection::connectToBus(*address, kConnectionName);
    if (!bus.isConnected()) qCWarning(lcDrives) << "cannot connect to the system bus:" << bus.lastError().message();
    return bus;
}

// A byte-string array arrives either already demarshalled as a QByteArrayList or as a
// QDBusArgument of signature aay; any other shape gives nullopt.
std::optional<QList<QByteArray>> ByteStringList(const QVariant& value) {
    QList<QByteArray> strings;
    if (value.metaType() == QMetaType::fromType<QByteArrayList>()) {
        for (const QByteArray& s : value.value<QByteArrayList>()) strings.append(CutAtNul(s));
        return strings;
    }
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
    const QDBusArgument arg = value.value<QDBusArgument>();
    if (arg.currentSignature() != QLatin1String("aay")) return std::nullopt;
    arg.beginArray();
    while (!arg.atEnd()) {
        QByteArray s;
        arg >> s;
        strings.append(CutAtNul(s));
    }
    arg.endArray();
    return strings;
}

std::expected<UdisksObjects, BusError> UdisksObjectsIn(const QDBusMessage& reply) {
    // Only a reply whose signature maps object paths to interfaces to properties is parsed. A
    // D-Bus error keeps its name; any other reply gives an empty BusError.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a{oa{sa{sv}}}")) {
        qCWarning(lcDrives) << "UDisks2 does not list its objects:" << reply.errorName() << reply.errorMessage();
        if (reply.type() == QDBusMessage::ErrorMessage) return std::unexpected(BusErrorOf(QDBusError(reply)));
        return std::unexpected(BusError{});
    }
    const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
    Objects objects;
    arg.beginMap();
    while (!arg.atEnd()) {
        QDBusObjectPath path;
        Interfaces interfaces;
        arg.beginMapEntry();
        arg >> path >> interfaces;
        arg.endMapEntry();
        objects.insert(path.path(), interfaces);
    }
    arg.endMap();
    return objects;
}

namespace {
using namespace udisks;

bool IsOptical(const QVariantMap& drive) {
    // Either the Optical flag or any media kind beginning with "optical" counts.
    if (drive.value(QStringLiteral("Optical")).toBool()) return true;
    const QStringList media = drive.value(QStringLiteral("MediaCompatibility")).toStringList();
    return std::any_of(media.begin(), media.end(),
                       [](const QString& m) { return m.startsWith(QLatin1String("optical")); });
}

// What a user can unplug: a USB stick, a card, a FireWire disk; never an optical drive,
// which is read-only for this program's purpose.
bool IsRemovable(const QVariantMap& drive) {
    if (IsOptical(drive)) return false;
    static const QStringList kBuses = {QStringLiteral("usb"), QStringLiteral("sdio"), QStringLiteral("ieee1394")};
    // Any one of the three flags, or a USB, SDIO or FireWire bus, is enough.
    return drive.value(QStringLiteral("Removable")).toBool() || drive.value(QStringLiteral("Ejectable")).toBool() ||
           drive.value(QStringLiteral("MediaRemovable")).toBool() ||
           kBuses.contains(drive.value(QStringLiteral("ConnectionBus")).toString());
}

QString DriveOf(const QVariantMap& block) {
    return block.value(QStringLiteral("Drive")).value<QDBusObjectPath>().path();
}

bool HasRemovableDrive(const QVariantMap& block, const Objects& objects) {
    const auto drive = objects.constFind(DriveOf(block));  // a loop device's Drive is "/": not found
    return drive != objects.cend() && drive->contains(kDrive) && IsRemovable(drive->value(kDrive));
}

QString DeviceName(const QVariantMap& block) {
    // PreferredDevice is used when set, otherwise Device, decoded in the local 8-bit encoding.
    QByteArray device = CutAtNul(block.value(QStringLiteral("PreferredDevice")).toByteArray());
    if (device.isEmpty()) device = CutAtNul(block.value(QStringLiteral("Device")).toByteArray());
    return QString::fromLocal8Bit(device);
}
}  // namespace

QDBusMessage GetManagedObjectsCall() {
    return QDBusMessage::createMethodCall(kService, kRoot, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                          QStringLiteral("GetManagedObjects"));
}

QDBusPendingCallWatcher* AskManagedObjects(const QDBusConnection& bus, QObject* owner) {
    // The watcher is parented to owner; the caller connects to its finished signal to get the
    // reply.
    return new QDBusPendingCallWatcher(bus.asyncCall(GetManagedObjectsCall(), kUdisksCallTimeoutMs), owner);
}

std::expected<QList<RemovableFilesystem>, BusError> QueryRemovableFilesystems() {
    // This may probe and connect, and then the call blocks for up to kUdisksCallTimeoutMs.
    QDBusConnection bus = UdisksBus();
    if (!bus.isConnected())
        return std::unexpected(BusError{QStringLiteral("org.freedesktop.DBus.Error.Disconnected"), {}});
    return RemovableFilesystemsIn(bus.call(GetManagedObjectsCall(), QDBus::Block, kUdisksCallTimeoutMs));
}

std::expected<QList<RemovableFilesystem>, BusError> RemovableFilesystemsIn(const QDBusMessage& reply) {
    const std::expected<Objects, BusError> listed = UdisksObjectsIn(reply);
    if (!listed) return std::unexpected(listed.error());
    const Objects& objects = *listed;
    QList<RemovableFilesystem> found;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        // A block without a file system interface, or a file system object without a block, is
        // skipped.
        if (!it->contains(kBlock) || !it->contains(kFilesystem)) continue;
        const QVariantMap block = it->value(kBlock);
        // Blocks hinted as system or ignored are left out even when their drive is removable.
        if (block.value(QStringLiteral("HintSystem")).toBool() || block.value(QStringLiteral("HintIgnore")).toBool())
            continue;
        const QList<QByteArray> mounts =
            ByteStringList(it->value(kFilesystem).value(QStringLiteral("MountPoints"))).value_or(QList<QByteArray>{});
        // Unmounted file systems are skipped, and a file system mounted at two places is listed
        // once, at its first mount point.
        if (mounts.isEmpty() || mounts.first().isEmpty() || !HasRemovableDrive(block, objects)) continue;
        RemovableFilesystem fs;
        fs.blockObject = it.key();
        fs.mountPoint = mounts.first();
        fs.device = DeviceName(block);
        fs.label = block.value(QStringLiteral("IdLabel")).toString();
        // A missing Size or DeviceNumber reads as 0.
        fs.size = block.value(QStringLiteral("Size")).toULongLong();
        fs.type = block.value(QStringLiteral("IdType")).toString();
        fs.uuid = block.value(QStringLiteral("IdUUID")).toString();
        fs.deviceNumber = block.value(QStringLiteral("DeviceNumber")).toULongLong();
        fs.driveObject = DriveOf(block);
        // HasRemovableDrive has already found this drive object, so its Drive interface is there.
        const QVariantMap drive = objects.value(fs.driveObject).value(kDrive);
        fs.vendor = drive.value(QStringLiteral("Vendor")).toString().trimmed();
        fs.model = drive.value(QStringLiteral("Model")).toString().trimmed();
        fs.serial = drive.value(QStringLiteral("Serial")).toString().trimmed();
        found.append(fs);
    }
    return found;
}
