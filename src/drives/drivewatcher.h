#pragma once
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QTimer>

#include "drives/drives.h"

class QDBusMessage;
class QDBusPendingCallWatcher;

// Follows the removable drives as UDisks2 changes them (a stick plugged in, pulled out, mounted
// or unmounted) and says so. Connecting to the bus runs on another thread, and every call is
// asynchronous with a bound, so a bus that does not answer never holds up the caller's thread:
// until it answers there are no drives. A bus that is not there is tried again every few seconds.
class DriveWatcher : public QObject {
    Q_OBJECT
  public:
    explicit DriveWatcher(QObject* parent = nullptr);
    ~DriveWatcher() override;

    void Start();
    // The drives as last heard, in letter order, letters as RemovableDrives() gives them.
    const QList<RemovableDrive>& Drives() const { return drives_; }

  signals:
    // The list of drives (or what is known of one of them) changed; Drives() has the new list.
    void DrivesChanged();

  private slots:
    void OnUdisksSignal(const QDBusMessage& message);

  private:
    void Connect();
    void OnConnected(bool connected);
    void Subscribe(QDBusConnection bus);
    void Ask();
    void OnAnswer(QDBusPendingCallWatcher* call);
    void SetDrives(const QList<RemovableDrive>& drives);

    QList<RemovableDrive> drives_;
    QTimer retry_;   // connecting again after the bus did not answer
    QTimer settle_;  // one question for a burst of signals
    bool subscribed_ = false;
    bool connecting_ = false;
    bool asking_ = false;
    bool askAgain_ = false;
};
