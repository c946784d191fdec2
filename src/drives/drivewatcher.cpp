#include "drives/drivewatcher.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "drives/driveslog.h"
#include "drives/udisks.h"

namespace {
using namespace udisks;
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
constexpr int kRetryMs = 3000;
// Plugging a stick in sends a burst of signals (drive, block, filesystem, mount): ask once.
constexpr int kSettleMs = 50;
}  // namespace

DriveWatcher::DriveWatcher(QObject* parent) : QObject(parent) {
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &DriveWatcher::Connect);
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &DriveWatcher::Ask);
}

DriveWatcher::~DriveWatcher() = default;

void DriveWatcher::Start() { Connect(); }

void DriveWatcher::Connect() {
    if (connecting_) return;
    connecting_ = true;
    // Qt's connect waits for the bus's handshake: done on a pool thread, never on ours. The
    // answer comes back through the application object, which outlives this watcher.
    QPointer<DriveWatcher> self(this);
    QThreadPool::globalInstance()->start([self] {
        const bool connected = UdisksBus().isConnected();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, connected] {
            if (self) self->OnConnected(connected);
            },
            Qt::QueuedConnection);
    });
}

void DriveWatcher::OnConnected(bool connected) {
    connecting_ = false;
    if (!connected) {
        SetDrives({});
        retry_.start();
        return;
    }
    Subscribe(UdisksBusIfConnected());
    Ask();
}

// Matched without the service's name: Qt would look its owner up with a call that waits. The
// signals only say "ask again"; what is listed always comes from the service itself.
void DriveWatcher::Subscribe(QDBusConnection bus) {
    const char* slot = SLOT(OnUdisksSignal(QDBusMessage));
    bool ok = bus.connect(QString(), kRoot, kObjectManager, QStringLiteral("InterfacesAdded"), this, slot);
    ok = bus.connect(QString(), kRoot, kObjectManager, QStringLiteral("InterfacesRemoved"), this, slot) && ok;
    ok = bus.connect(QString(), QString(), kProperties, QStringLiteral("PropertiesChanged"), this, slot) && ok;
    ok = bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus"), kBusService,
                     QStringLiteral("NameOwnerChanged"), {kService}, QString(), this, slot) &&
         ok;
    if (!ok) qCWarning(lcDrives) << "cannot follow UDisks2's signals:" << bus.lastError().message();
}

void DriveWatcher::OnUdisksSignal(const QDBusMessage& message) {
    if (message.member() == QLatin1String("PropertiesChanged")) {
        const QString interface = message.arguments().value(0).toString();
        if (!message.path().startsWith(kRoot + QLatin1Char('/'))) return;
        if (interface != kFilesystem && interface != kBlock) return;
    }
    settle_.start();
}

void DriveWatcher::Ask() {
    if (asking_) {
        askAgain_ = true;
        return;
    }
    QDBusConnection bus = UdisksBusIfConnected();
    if (!bus.isConnected()) {
        SetDrives({});
        Connect();
        return;
    }
    asking_ = true;
    askAgain_ = false;
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(GetManagedObjectsCall(), kUdisksCallTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &DriveWatcher::OnAnswer);
}

void DriveWatcher::OnAnswer(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    asking_ = false;
    SetDrives(LetteredDrives(RemovableFilesystemsIn(call->reply())));
    if (!UdisksBusIfConnected().isConnected()) {
        Connect();  // the bus went away: follow the new one when it comes
    } else if (askAgain_) {
        Ask();
    }
}

void DriveWatcher::SetDrives(const QList<RemovableDrive>& drives) {
    if (drives == drives_) return;
    drives_ = drives;
    emit DrivesChanged();
}
