#include "drives/drivewatcher.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>

#include "drives/buserror.h"
#include "drives/driveslog.h"
#include "drives/udisks.h"

namespace {
using namespace udisks;
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
constexpr int kRetryMs = 3000;
// Plugging a stick in sends a burst of signals (drive, block, filesystem, mount): ask once, 50 ms
// after the last of them, and never later than 500 ms after the first, however long it goes on.
constexpr int kSettleMs = 50;
constexpr int kBurstMs = 500;
// A stick whose file system did not answer is looked at again this often, so that its row
// comes back to life when it does.
constexpr int kLookRetryMs = 3000;
// After a restart the service lists its drives again as it finds them; a stick not back by then
// was pulled meanwhile, and its letter goes to whoever needs one.
constexpr int kHoldLettersMs = 30'000;

// Runs `then` on the application's thread, unless the watcher is gone by then.
template <typename Then>
void BackOnOwnThread(Then then) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(then), Qt::QueuedConnection);
}
}  // namespace

DriveWatcher::DriveWatcher(QObject* parent) : QObject(parent) {
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &DriveWatcher::Connect);
    settle_.setSingleShot(true);
    connect(&settle_, &QTimer::timeout, this, &DriveWatcher::Ask);
    lookRetry_.setSingleShot(true);
    lookRetry_.setInterval(kLookRetryMs);
    connect(&lookRetry_, &QTimer::timeout, this, &DriveWatcher::LookAgain);
    letGo_.setSingleShot(true);
    letGo_.setInterval(kHoldLettersMs);
    connect(&letGo_, &QTimer::timeout, this, [this] { held_.clear(); });
}

DriveWatcher::~DriveWatcher() = default;

void DriveWatcher::Start() { Connect(); }

void DriveWatcher::Connect() {
    if (connecting_) return;
    connecting_ = true;
    // Qt's connect waits for the bus's handshake: done on a pool thread, never on ours.
    QPointer<DriveWatcher> self(this);
    QThreadPool::globalInstance()->start([self] {
        const bool connected = UdisksBus().isConnected();
        BackOnOwnThread([self, connected] {
            if (self) self->OnConnected(connected);
        });
    });
}

void DriveWatcher::OnConnected(bool connected) {
    connecting_ = false;
    if (!connected) {
        Absent();
        Unanswered();
        retry_.start();
        return;
    }
    Subscribe(UdisksBusIfConnected());
    Ask();
}

// Matched without the service's name: Qt would look its owner up with a call that waits. The
// sender is checked on arrival instead, against the owner the service's own answers came from.
void DriveWatcher::Subscribe(QDBusConnection bus) {
    const char* slot = SLOT(OnUdisksSignal(QDBusMessage));
    bool ok = bus.connect(QString(), kRoot, kObjectManager, QStringLiteral("InterfacesAdded"), this, slot);
    ok = bus.connect(QString(), kRoot, kObjectManager, QStringLiteral("InterfacesRemoved"), this, slot) && ok;
    ok = bus.connect(QString(), QString(), kProperties, QStringLiteral("PropertiesChanged"), this, slot) && ok;
    ok =
        bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus"), kBusService, QStringLiteral("NameOwnerChanged"),
                    {kService}, QString(), this, SLOT(OnOwnerChanged(QDBusMessage))) &&
        ok;
    if (!ok) qCWarning(lcDrives) << "cannot follow UDisks2's signals:" << bus.lastError().message();
}

// Any client may send signals that look like UDisks2's: only the service's own count. Before
// its first answer the owner is not known, and a burst is bounded all the same.
void DriveWatcher::OnUdisksSignal(const QDBusMessage& message) {
    if (!owner_.isEmpty() && message.service() != owner_) return;
    if (message.member() == QLatin1String("PropertiesChanged")) {
        const QString interface = message.arguments().value(0).toString();
        if (!message.path().startsWith(kRoot + QLatin1Char('/'))) return;
        if (interface != kFilesystem && interface != kBlock) return;
    }
    if (!settle_.isActive()) {
        burst_.start();
        settle_.start(kSettleMs);
        return;
    }
    settle_.start(int(std::clamp<qint64>(kBurstMs - burst_.elapsed(), 0, kSettleMs)));
}

// Only the bus daemon itself says who owns the service's name.
void DriveWatcher::OnOwnerChanged(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    if (message.service() != kBusService || args.size() != 3 || args[0].toString() != kService) return;
    owner_ = args[2].toString();
    if (owner_.isEmpty()) return Absent();
    Ask();
}

// Only an answer to a question sent after the call counts: one on its way was asked before a
// stick was pulled, perhaps. Calls before that question is sent share it.
void DriveWatcher::Refresh() {
    waiting_ = true;
    waitFor_ = asked_ + 1;
    Ask();  // now, or once the question in flight is answered
}

void DriveWatcher::Ask() {
    if (asking_) {
        askAgain_ = true;
        return;
    }
    QDBusConnection bus = UdisksBusIfConnected();
    if (!bus.isConnected()) {
        Absent();
        Unanswered();
        Connect();
        return;
    }
    asking_ = true;
    askAgain_ = false;
    ++asked_;
    auto* call = AskManagedObjects(bus, this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &DriveWatcher::OnAnswer);
}

void DriveWatcher::OnAnswer(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    asking_ = false;
    const QDBusMessage reply = call->reply();
    const std::expected<QList<RemovableFilesystem>, BusError> now = RemovableFilesystemsIn(reply);
    if (!now) {
        askAgain_ = false;  // a service that did not answer is not asked again at once
        const BusError& error = now.error();
        if (!UdisksBusIfConnected().isConnected()) {
            Absent();
            Connect();  // the bus went away: follow the new one when it comes
        } else if (error.name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
                   error.name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            Absent();
        } else {
            qCWarning(lcDrives) << "UDisks2 did not answer; its drives are kept as last heard:" << error.name;
        }
        Unanswered();
        return;
    }
    owner_ = reply.service();
    const QList<RemovableDrive> lettered = letters_.Give(*now, held_);
    held_.removeIf([&](const RemovableDrive& h) {
        return std::any_of(lettered.begin(), lettered.end(), [&](const RemovableDrive& d) { return SameStick(h, d); });
    });
    if (held_.isEmpty())
        letGo_.stop();
    else if (!letGo_.isActive())
        letGo_.start();
    Look(lettered, asked_);
    if (askAgain_) Ask();
}

void DriveWatcher::LookAgain() {
    if (looking_ || drives_.isEmpty()) return;
    Look(drives_, 0);
}

// The mount points are looked at on a pool thread (each look bounded); the last look started wins.
void DriveWatcher::Look(const QList<RemovableDrive>& drives, quint64 answer) {
    const quint64 look = ++looks_;
    looking_ = true;
    QPointer<DriveWatcher> self(this);
    QThreadPool::globalInstance()->start([self, drives, look, answer] {
        const QList<RemovableDrive> looked = LookedAt(drives);
        BackOnOwnThread([self, look, answer, looked] {
            if (self) self->OnLooked(look, answer, looked);
        });
    });
}

void DriveWatcher::OnLooked(quint64 look, quint64 answer, const QList<RemovableDrive>& drives) {
    if (look != looks_) return;  // a later look is under way
    looking_ = false;
    SetDrives(drives);
    const bool silent =
        std::any_of(drives.begin(), drives.end(), [](const RemovableDrive& d) { return !d.responding; });
    if (silent)
        lookRetry_.start();
    else
        lookRetry_.stop();
    if (waiting_ && answer >= waitFor_) {
        waiting_ = false;
        emit Refreshed(true);
    }
}

void DriveWatcher::Unanswered() {
    if (!waiting_) return;
    waiting_ = false;
    emit Refreshed(false);
}

// No service or no bus: no drives. Their letters are held for them, for when it comes back.
void DriveWatcher::Absent() {
    for (const RemovableDrive& drive : std::as_const(drives_))
        if (std::none_of(held_.begin(), held_.end(), [&](const RemovableDrive& h) { return SameStick(h, drive); }))
            held_.append(drive);
    letGo_.stop();
    owner_.clear();
    ++looks_;  // a look under way is of drives no longer listed
    looking_ = false;
    lookRetry_.stop();
    SetDrives({});
}

void DriveWatcher::SetDrives(const QList<RemovableDrive>& drives) {
    if (drives == drives_) return;
    drives_ = drives;
    emit DrivesChanged();
}
