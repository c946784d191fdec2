#pragma once
#include <QList>
#include <QObject>
#include <functional>
#include <vector>

#include "drives/drives.h"

class CheckRowList;
class DriveWatcher;
class QPoint;
class QWidget;

// The drives as both lists show them: rows that follow the sticks as they come and go, the
// check that a row still names the drive it was made from, the drive menu (open, eject, format)
// and what must not happen to a drive while a copy or an eject runs on it. Every drive list and
// every question to UDisks2 from the window goes through here.
class DrivesController : public QObject {
    Q_OBJECT
  public:
    explicit DrivesController(QWidget* window);

    // A list that shows drives at times: showsDrives says when, and refill shows the drives there
    // now in it as its owner does, after a row was found to name a drive no longer there.
    void Follow(CheckRowList* list, std::function<bool()> showsDrives, std::function<void()> refill);
    // Starts following the drives as UDisks2 reports them.
    void Start();

    // Fills list with one row per drive mounted now, in letter order, each holding its drive.
    void Fill(CheckRowList* list);
    // Whether every one of drives, taken from rows of list, is still the drive it was; otherwise
    // says which is not and refills list, and the command must do nothing.
    bool StillThere(CheckRowList* list, const std::vector<RemovableDrive>& drives);
    // Says the drive is no longer the one its row names, and refills list.
    void SayGone(CheckRowList* list, const RemovableDrive& drive);
    // The space shown in drive rows, read again (after a copy, a format or an eject).
    void ShowSpace();
    // While a copy runs no drive is ejected or formatted: it may be writing to any of them.
    void SetCopyRunning(bool running) { copyRunning_ = running; }

    void Open(CheckRowList* list, const RemovableDrive& drive);
    void Format(CheckRowList* list, const RemovableDrive& drive);

  private:
    struct Followed {
        CheckRowList* list;
        std::function<bool()> showsDrives;
        std::function<void()> refill;
    };
    const Followed* Of(const CheckRowList* list) const;
    bool ShowsDrives(const CheckRowList* list) const;
    void FollowWatcher();
    // The drives there now, asked for at once rather than waiting for word of a change; the rows
    // of those still there keep their ticks.
    void ShowDrivesNow(CheckRowList* list);
    bool Busy(const RemovableDrive& drive) const;
    void OnMenu(CheckRowList* list, int row, const QPoint& at);
    void Eject(CheckRowList* list, const std::vector<RemovableDrive>& drives);

    QWidget* window_;
    DriveWatcher* watcher_ = nullptr;
    std::vector<Followed> lists_;
    bool copyRunning_ = false;
};
