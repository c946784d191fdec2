#pragma once
#include <QList>
#include <QObject>
#include <functional>
#include <optional>
#include <vector>

#include "drives/driveeject.h"
#include "drives/drives.h"

class CheckRowList;
class DriveWatcher;
class QPoint;
class QWidget;
class WindowMode;

// The drives as both lists show them: rows that follow the sticks as they come and go, the
// check that a row still names the drive it was made from, the drive menu (open, eject, format)
// and what must not happen to a drive while a copy or an eject runs on it. Every drive list and
// every question to UDisks2 from the window goes through here, and none of them waits: the drives
// come from one DriveWatcher, which asks the bus and looks at the mount points off this thread.
class DrivesController : public QObject {
    Q_OBJECT
  public:
    DrivesController(QWidget* window, const WindowMode& mode);
    ~DrivesController() override;

    // A list that shows drives at times: showsDrives says when, and refill shows the drives there
    // now in it as its owner does, after a row was found to name a drive no longer there.
    void Follow(CheckRowList* list, std::function<bool()> showsDrives, std::function<void()> refill);
    // Starts following the drives as UDisks2 reports them.
    void Start();

    // Fills list with one row per drive listed now, in letter order, each holding its drive; the
    // rows of the drives among `ticked` that are still there unchanged are ticked.
    void Fill(CheckRowList* list, const std::vector<RemovableDrive>& ticked = {});
    // Makes sure, without waiting, that every one of drives (taken from rows of list) is still the
    // drive it was and answers: asks UDisks2 for the drives now and has their mount points looked
    // at, then runs `then`. Otherwise says why and runs `otherwise`: UDisks2 did not answer (rows
    // and ticks stay), a drive is gone (list refilled), or its file system does not answer. While
    // one such check is under way another is refused: `otherwise` at once, and nothing is said.
    void Confirm(CheckRowList* list, std::vector<RemovableDrive> drives, std::function<void()> then,
                 std::function<void()> otherwise = {});
    // The check under way is no longer wanted: neither of its steps runs, and nothing is said.
    void CancelConfirm() { confirming_.reset(); }
    // Says the drive is no longer the one its row names, and refills list.
    void SayGone(CheckRowList* list, const RemovableDrive& drive);
    // The space shown in drive rows, looked at again (after a copy, a format or an eject).
    void ShowSpace();
    // The drives as last heard, in letter order (see DrivesListed).
    const QList<RemovableDrive>& Listed() const;

    void Open(CheckRowList* list, const RemovableDrive& drive);
    void Format(CheckRowList* list, const RemovableDrive& drive);
    void FormatTicked(CheckRowList* list, const std::vector<RemovableDrive>& drives);
    // Ejects a stick whose copy has ended, also while the copy goes on onto others; done gets how
    // it went instead of a message box.
    void EjectEnded(const RemovableDrive& drive, std::function<void(const EjectResult&)> done);

  signals:
    // The drives listed, or what is known of one of them, changed: a stick came, went or was looked at.
    void DrivesListed();

  private:
    struct Followed {
        CheckRowList* list;
        std::function<bool()> showsDrives;
        std::function<void()> refill;
    };
    struct Confirming {
        CheckRowList* list;
        std::vector<RemovableDrive> drives;
        std::function<void()> then;
        std::function<void()> otherwise;
    };
    const Followed* Of(const CheckRowList* list) const;
    bool ShowsDrives(const CheckRowList* list) const;
    void FollowWatcher();
    void OnRefreshed(bool answered);
    // Whether every one of drives is still the one the watcher lists under its letter (and, when
    // `mounted`, mounted where it was and answering); says which is not otherwise. No bus call.
    bool StillListed(CheckRowList* list, const std::vector<RemovableDrive>& drives, bool mounted);
    // StillListed, and the device listed still mounted at its mount point (a look off this thread,
    // waited for a moment at most); says which is not otherwise.
    bool StillMountedThere(CheckRowList* list, const RemovableDrive& drive, bool answering);
    bool Busy(const RemovableDrive& drive) const;
    void OnMenu(CheckRowList* list, int row, const QPoint& at);
    void Eject(CheckRowList* list, const std::vector<RemovableDrive>& drives);

    QWidget* window_;
    const WindowMode& mode_;
    DriveWatcher* watcher_ = nullptr;
    std::vector<Followed> lists_;
    std::optional<Confirming> confirming_;
};
