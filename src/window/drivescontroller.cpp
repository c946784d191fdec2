#include "window/drivescontroller.h"

#include <QWidget>
#include <algorithm>

#include "drives/drivewatcher.h"
#include "drives/removabledrives.h"
#include "window/checkrowlist.h"
#include "window/drivetexts.h"
#include "window/driverowtext.h"
#include "window/ejectrun.h"
#include "window/messagebox.h"

namespace {
std::vector<DriveRowValue> RowsFor(const QList<RemovableDrive>& drives) {
    std::vector<DriveRowValue> rows;
    for (const RemovableDrive& drive : drives)
        rows.push_back({DriveRowText(drive.letter, QueryDriveSpace(drive.mountPoint)), drive});
    return rows;
}

QList<RemovableDrive> DrivesOfRows(const CheckRowModel& rows) {
    QList<RemovableDrive> drives;
    for (int i = 0; i < rows.Count(); ++i)
        if (rows.Drive(i)) drives.append(*rows.Drive(i));
    return drives;
}
}  // namespace

DrivesController::DrivesController(QWidget* window) : window_(window) {}

void DrivesController::Follow(CheckRowList* list, std::function<bool()> showsDrives, std::function<void()> refill) {
    lists_.push_back({list, std::move(showsDrives), std::move(refill)});
    connect(list, &CheckRowList::RowMenuRequested, this,
            [this, list](int row, const QPoint& at) { OnMenu(list, row, at); });
}

void DrivesController::Start() {
    watcher_ = new DriveWatcher(this);
    connect(watcher_, &DriveWatcher::DrivesChanged, this, &DrivesController::FollowWatcher);
    watcher_->Start();
}

const DrivesController::Followed* DrivesController::Of(const CheckRowList* list) const {
    for (const Followed& followed : lists_)
        if (followed.list == list) return &followed;
    return nullptr;
}

bool DrivesController::ShowsDrives(const CheckRowList* list) const {
    const Followed* followed = Of(list);
    return followed && followed->showsDrives();
}

void DrivesController::Fill(CheckRowList* list) {
    CheckRowModel& rows = list->Rows();
    rows.Clear();
    for (const DriveLocation& place : ListRemovableDrives())
        rows.AddDriveRow(DriveRowText(place.drive.letter, place.space), place.drive);
}

// Rows follow the drives as they come and go; ticks, places and the current row stay with their drive.
void DrivesController::FollowWatcher() {
    for (const Followed& followed : lists_)
        if (followed.showsDrives()) followed.list->FollowDrives(RowsFor(watcher_->Drives()));
}

void DrivesController::ShowDrivesNow(CheckRowList* list) { list->FollowDrives(RowsFor(RemovableDrives())); }

void DrivesController::ShowSpace() {
    for (const Followed& followed : lists_)
        if (followed.showsDrives()) followed.list->FollowDrives(RowsFor(DrivesOfRows(followed.list->Rows())));
}

bool DrivesController::StillThere(CheckRowList* list, const std::vector<RemovableDrive>& drives) {
    for (const RemovableDrive& drive : drives) {
        if (StillMounted(drive)) continue;
        SayGone(list, drive);
        return false;
    }
    return true;
}

void DrivesController::SayGone(CheckRowList* list, const RemovableDrive& drive) {
    ShowMessage(window_, DriveGoneText(drive.letter));
    if (const Followed* followed = Of(list)) followed->refill();
}

bool DrivesController::Busy(const RemovableDrive& drive) const {
    if (copyRunning_) return true;
    for (const EjectRun* run : findChildren<EjectRun*>())
        if (run->Ejects(drive)) return true;
    return false;
}
