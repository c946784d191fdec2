#pragma once
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include "drives/driveletters.h"
#include "drives/drives.h"

class QDBusMessage;
class QDBusPendingCallWatcher;

// Follows the removable drives as UDisks2 changes them (a stick plugged in, pulled out, mounted
// or unmounted) and says so: the one source of drives for whoever must not wait, such as the
// window. Connecting to the bus runs on another thread, every call is asynchronous with a bound,
// and the mount points are looked at off the caller's thread with a bound too, so neither a bus
// nor a stick that does not answer ever holds up the caller's thread.
//
// Silence is not absence: while UDisks2 does not answer, the drives stay as last heard; only a
// service that is not there (or no bus) leaves no drives, and their letters are kept for when
// it comes back. Each watcher gives its own letters.
class DriveWatcher : public QObject {
    Q_OBJECT
  public:
    explicit DriveWatcher(QObject* parent = nullptr);
    ~DriveWatcher() override;

    void Start();
    // The drives as last heard, in letter order, their mount points looked at.
    const QList<RemovableDrive>& Drives() const { return drives_; }
    // The letters this watcher gave: a job that checks a drive against UDisks2 asks them what
    // letter the drive listed now has.
    const DriveLetters& Letters() const { return letters_; }
    // Asks UDisks2 for the drives now, and looks at their mount points; Refreshed follows once
    // that is done, or once UDisks2 has not answered in time.
    void Refresh();
    // Looks at the listed drives' mount points again (their free space after a copy); no bus call.
    void LookAgain();

  signals:
    // The list of drives (or what is known of one of them) changed; Drives() has the new list.
    void DrivesChanged();
    // What Refresh asked for: answered is false when UDisks2 did not answer or is not there.
    void Refreshed(bool answered);

  private slots:
    void OnUdisksSignal(const QDBusMessage& message);
    void OnOwnerChanged(const QDBusMessage& message);

  private:
    void Connect();
    void OnConnected(bool connected);
    void Subscribe(QDBusConnection bus);
    void Ask();
    void OnAnswer(QDBusPendingCallWatcher* call);
    void Unanswered();
    void Absent();
    void Look(const QList<RemovableDrive>& drives, quint64 answer);
    void OnLooked(quint64 look, quint64 answer, const QList<RemovableDrive>& drives);
    void SetDrives(const QList<RemovableDrive>& drives);

    QList<RemovableDrive> drives_;
    DriveLetters letters_;
    QString owner_;               // the unique bus name of UDisks2 as last heard: signals count only from it
    QTimer retry_;                // connecting again after the bus did not answer
    QTimer settle_;               // one question for a burst of signals
    QElapsedTimer burst_;         // since the first signal of the burst
    QTimer lookRetry_;            // looking again at a mount point that did not answer
    QList<RemovableDrive> held_;  // the drives listed when the service went away, for their letters
    QTimer letGo_;                // those not back a while after the service came back give theirs up
    bool connecting_ = false;
    bool asking_ = false;
    bool askAgain_ = false;
    quint64 asked_ = 0;     // questions sent so far; the one in flight is the last
    quint64 looks_ = 0;     // looks started so far; only the last one's drives are taken
    bool looking_ = false;  // a look of the last answer's drives is under way
    bool waiting_ = false;  // a Refresh waits for an answer to a question sent after it
    quint64 waitFor_ = 0;   // the first question whose answer it takes
};
