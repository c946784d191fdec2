#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

#include "drives/drives.h"

class QDBusPendingCallWatcher;

// Ejects one removable drive through UDisks2 without blocking the caller's event loop: unmounts
// every mounted filesystem of the drive it is on (a stick with two partitions loses both, as it
// is pulled out whole), then powers the drive off where UDisks2 can, otherwise ejects its medium
// where it is ejectable. Finished is emitted once.
class DriveEjectJob : public QObject {
    Q_OBJECT
  public:
    explicit DriveEjectJob(RemovableDrive drive, QObject* parent = nullptr);
    void Start();
    const RemovableDrive& Drive() const { return drive_; }

  signals:
    // ejected: nothing of the drive is mounted any more, so it can be pulled out safely (a power
    // off that failed after that is only logged); otherwise reason is the service's own words.
    void Finished(bool ejected, const QString& reason);

  private:
    void Look();
    void OnLook(QDBusPendingCallWatcher* call);
    void Unmount(const QString& block);
    void PowerOff(bool canPowerOff, bool ejectable);
    QDBusPendingCallWatcher* Call(const QString& object, const QString& interface, const QString& method,
                                  int timeoutMs);

    RemovableDrive drive_;
    int unmountsLeft_ = -1;  // set by the first look: one more than the mount points then
};
