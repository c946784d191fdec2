#include "window/drivescontroller.h"

#include <QWidget>
#include <algorithm>

#include "drives/drivewatcher.h"
#include "window/checkrowlist.h"
#include "window/driverowtext.h"
#include "window/drivetexts.h"
#include "window/ejectrun.h"
#include "window/messagebox.h"
#include "window/windowmode.h"

namespace {
std::vector<DriveRowValue> RowsFor(const QList<RemovableDrive>& drives) {
    std::vector<DriveRowValue> rows;
    for (const RemovableDrive& drive : drives) rows.push_back({DriveRowText(drive), drive});
    return rows;
}

const RemovableDrive* ListedUnder(const QList<RemovableDrive>& drives, QChar letter) {
    for (const RemovableDrive& drive : drives)
        if (drive.letter == letter) return &drive;
    return nullptr;
}
}  // namespace

DrivesController::DrivesController(QWidget* window, const WindowMode& mode)
    : window_(window), mode_(mode), watcher_(new DriveWatcher(this)) {
    connect(watcher_, &DriveWatcher::DrivesChanged, this, &DrivesController::FollowWatcher);
    connect(watcher_, &DriveWatcher::DrivesChanged, this, &DrivesController::DrivesListed);
    connect(watcher_, &DriveWatcher::Refreshed, this, &DrivesController::OnRefreshed);
}

DrivesController::~DrivesController() = default;

void DrivesController::Follow(CheckRowList* list, std::function<bool()> showsDrives, std::function<void()> refill) {
    lists_.push_back({list, std::move(showsDrives), std::move(refill)});
    connect(list, &CheckRowList::RowMenuRequested, this,
            [this, list](int row, const QPoint& at) { OnMenu(list, row, at); });
}

void DrivesController::Start() { watcher_->Start(); }

const QList<RemovableDrive>& DrivesController::Listed() const { return watcher_->Drives(); }

const DrivesController::Followed* DrivesController::Of(const CheckRowList* list) const {
    for (const Followed& followed : lists_)
        if (followed.list == list) return &followed;
    return nullptr;
}

bool DrivesController::ShowsDrives(const CheckRowList* list) const {
    const Followed* followed = Of(list);
    return followed && followed->showsDrives();
}

// The rows show the drives as last heard at once; UDisks2 is asked again behind them, so that a
// stick it did not announce still shows.
void DrivesController::Fill(CheckRowList* list, const std::vector<RemovableDrive>& ticked) {
    CheckRowModel& rows = list->Rows();
    rows.Clear();
    for (const RemovableDrive& drive : watcher_->Drives()) {
        rows.AddDriveRow(DriveRowText(drive), drive);
        const bool wasTicked =
            std::any_of(ticked.begin(), ticked.end(), [&](const RemovableDrive& t) { return Unchanged(t, drive); });
        if (wasTicked) rows.SetTicked(rows.Count() - 1, true);
    }
    watcher_->Refresh();
}

// Rows follow the drives as they come and go; ticks, places and the current row stay with their drive.
void DrivesController::FollowWatcher() {
    for (const Followed& followed : lists_)
        if (followed.showsDrives()) followed.list->FollowDrives(RowsFor(watcher_->Drives()));
}

void DrivesController::ShowSpace() { watcher_->LookAgain(); }

void DrivesController::Confirm(CheckRowList* list, std::vector<RemovableDrive> drives, std::function<void()> then,
                               std::function<void()> otherwise) {
    if (confirming_) {
        if (otherwise) otherwise();
        return;
    }
    confirming_ = Confirming{list, std::move(drives), std::move(then), std::move(otherwise)};
    watcher_->Refresh();
}

void DrivesController::OnRefreshed(bool answered) {
    if (!confirming_) return;
    const Confirming confirming = std::move(*confirming_);
    confirming_.reset();
    if (answered && StillListed(confirming.list, confirming.drives, true)) return confirming.then();
    if (!answered) OpenMessage(window_, NoAnswerText(), this, {});  // silence is not absence: rows and ticks stay
    if (confirming.otherwise) confirming.otherwise();
}

bool DrivesController::StillListed(CheckRowList* list, const std::vector<RemovableDrive>& drives, bool mounted) {
    const QList<RemovableDrive>& now = watcher_->Drives();
    for (const RemovableDrive& drive : drives) {
        const RemovableDrive* listed = ListedUnder(now, drive.letter);
        const bool same = listed && (mounted ? StillMountedAsListed(drive, *listed) : Unchanged(drive, *listed));
        if (!same) {
            SayGone(list, drive);
            return false;
        }
        if (mounted && !listed->responding) {
            OpenMessage(window_, NotRespondingText(drive.letter), this, {});
            return false;
        }
    }
    return true;
}

// The messages open modal to the window and hold it, with no loop of their own: the caller goes
// on at once (a copy back to idle, the list refilled) while the user reads them.
void DrivesController::SayGone(CheckRowList* list, const RemovableDrive& drive) {
    OpenMessage(window_, DriveGoneText(drive.letter), this, {});
    if (const Followed* followed = Of(list)) followed->refill();
}

// While a copy runs no drive is ejected or formatted: it may be writing to any of them.
bool DrivesController::Busy(const RemovableDrive& drive) const {
    if (mode_.Is(WindowMode::Mode::Copying) || mode_.Is(WindowMode::Mode::AutoCopying)) return true;
    for (const EjectRun* run : findChildren<EjectRun*>())
        if (run->Ejects(drive)) return true;
    return false;
}
