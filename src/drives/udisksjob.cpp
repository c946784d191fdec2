/*
 * Implements the helpers that UdisksJob subclasses share. Call and AskListed send their message
 * without waiting, on a bus that is never connected from here. The answer then reaches the
 * callback through Answer, on the thread of the owning job. Looked counts down the unmount tries
 * left, starting from the first count of mount points. Unmount wraps Filesystem.Unmount with its
 * own long timeout and splits the reply into a success callback and a failure callback.
 */
#include "drives/udisksjob.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

#include "drives/driveslog.h"
#include "drives/udisks.h"

namespace {
// Unmounting writes out what is still cached for a slow stick.
constexpr int kUnmountTimeoutMs = 10 * 60'000;

void Answer(QObject* owner, QDBusPendingCallWatcher* call, std::function<void(QDBusPendingCallWatcher*)> answered) {
    QObject::connect(call, &QDBusPendingCallWatcher::finished, owner,
                     [answered = std::move(answered)](QDBusPendingCallWatcher* w) {
        // deleteLater only schedules the deletion, so the watcher stays valid while `answered`
        // reads its reply.
        w->deleteLater();
        answered(w);
    });
}
}  // namespace

void UdisksJob::Call(const QString& object, const QString& interface, const QString& method, const QVariantList& args,
                     int timeoutMs, std::function<void(QDBusPendingCallWatcher*)> answered) {
    QDBusMessage call = QDBusMessage::createMethodCall(udisks::kService, object, interface, method);
    call.setArguments(args);
    // Ejecting a drive another user plugged in, or formatting on most desktops, needs the
    // administrator's consent: let polkit ask for it.
    call.setInteractiveAuthorizationAllowed(true);
    Answer(this, new QDBusPendingCallWatcher(UdisksBusIfConnected().asyncCall(call, timeoutMs), this),
           std::move(answered));
}

void UdisksJob::AskListed(std::function<void(QDBusPendingCallWatcher*)> answered) {
    Answer(this, AskManagedObjects(UdisksBusIfConnected(), this), std::move(answered));
}

UdisksJob::AfterLook UdisksJob::Looked(int mountPointsNow) {
    // With 2 mount points at the first read, the budget is 3: the job gets up to three Unmount
    // results, and GiveUp comes once the budget is spent with something still mounted.
    if (unmountsLeft_ < 0) unmountsLeft_ = mountPointsNow + 1;
    // Nothing mounted ends the loop without spending a try.
    if (mountPointsNow == 0) return AfterLook::NothingMounted;
    if (unmountsLeft_-- <= 0) return AfterLook::GiveUp;
    return AfterLook::Unmount;
}

void UdisksJob::Unmount(const QString& block, std::function<void()> unmounted,
                        std::function<void(const BusError&)> refused) {
    Call(block, udisks::kFilesystem, QStringLiteral("Unmount"), {QVariantMap{}}, kUnmountTimeoutMs,
         [unmounted = std::move(unmounted), refused = std::move(refused)](QDBusPendingCallWatcher* w) {
        // On an error, only `refused` runs; `unmounted` is skipped.
        if (w->isError()) return refused(BusErrorOf(w->error()));
        unmounted();
    });
}

void UdisksJob::LogFailure(const char* job, const QString& object, const char* step, const BusError& error) {
    qCWarning(lcDrives) << job << "of" << object << "failed at" << step << error.name << error.message;
}
