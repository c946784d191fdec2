#pragma once
#include <QString>

#include <expected>

#include "drives/buserror.h"
#include "drives/drives.h"
#include "drives/udisksjob.h"

class QDBusPendingCallWatcher;

// The step of an eject that went wrong.
enum class EjectStep {
    Look,          // the service could not be asked what is mounted (error says why)
    NotListed,     // the service no longer lists the drive
    StillMounted,  // something of it is still mounted after every unmount
    Unmount,       // the service refused to unmount (error says why)
};

// Why an eject left the drive unsafe to pull out: plain values, worded by the window.
struct EjectFailure {
    EjectStep step = EjectStep::Look;
    BusError error;  // what the service said at that step, when it said anything

    bool operator==(const EjectFailure&) const = default;
};

// Ejected (nothing of the drive is mounted: it can be pulled out safely), or why not.
using EjectResult = std::expected<void, EjectFailure>;

// Ejects one removable drive through UDisks2 without blocking the caller's event loop: unmounts
// every mounted filesystem of the drive it is on (a stick with two partitions loses both, as it
// is pulled out whole), then powers the drive off where UDisks2 can, otherwise ejects its medium
// where it is ejectable. Finished is emitted once.
class DriveEjectJob : public UdisksJob {
    Q_OBJECT
  public:
    explicit DriveEjectJob(RemovableDrive drive, QObject* parent = nullptr);
    void Start();
    const RemovableDrive& Drive() const { return drive_; }

  signals:
    // A power off that failed once nothing was mounted is only logged: the drive is ejected.
    void Finished(const EjectResult& result);

  private:
    void Look();
    void OnLook(QDBusPendingCallWatcher* call);
    void PowerOff(bool canPowerOff, bool ejectable);
    void Fail(EjectStep step, const BusError& error = {});

    RemovableDrive drive_;
};
