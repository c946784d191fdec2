#pragma once
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

#include "drives/buserror.h"

class QDBusPendingCallWatcher;

// What the jobs that change a drive through UDisks2 (eject, format) share: calls that may ask
// the administrator's consent and are answered on the caller's thread, the bounded unmount loop,
// and a failure logged with the name of the step it happened at.
class UdisksJob : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

  protected:
    // What to do once what is mounted has been read (again).
    enum class AfterLook { NothingMounted, Unmount, GiveUp };

    // Never connects (which could wait): a bus not connected yet answers at once with an error.
    // The answer comes to `answered` with the watcher, which is deleted later.
    void Call(const QString& object, const QString& interface, const QString& method, const QVariantList& args,
              int timeoutMs, std::function<void(QDBusPendingCallWatcher*)> answered);
    // Asks what UDisks2 lists now (GetManagedObjects); the answer as with Call.
    void AskListed(std::function<void(QDBusPendingCallWatcher*)> answered);

    // What is mounted is read anew before each unmount, as a service may unmount one mount
    // point a call. One more try than there were mount points at the first read: a service that
    // unmounts one at a time needs that many calls, and one that never succeeds must not keep
    // the job looping.
    AfterLook Looked(int mountPointsNow);
    // Unmounts one file system; then `unmounted`, or `refused` with the service's error.
    void Unmount(const QString& block, std::function<void()> unmounted, std::function<void(const BusError&)> refused);

    // Logs a failure: the job ("eject"), the object it was for, the step's name, what the service said.
    static void LogFailure(const char* job, const QString& object, const char* step, const BusError& error);

  private:
    int unmountsLeft_ = -1;  // set by the first read of what is mounted
};
