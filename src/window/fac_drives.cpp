/*
 * Keeps the drive rows of both lists in step with the removable drives, and offers a menu on a
 * drive row to open, eject or format it. The watcher's change signal refreshes whichever list
 * shows drives, giving each row fresh text with newly queried space. List1's source roots are
 * rebuilt after each such refresh, because its ticked rows define them. DriveBusy is the shared
 * guard: while a copy runs, or an EjectRun child of the window holds a drive, that drive is not
 * ejected or formatted; EjectDrives keeps a run a child only until it reports Done.
 */
#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <algorithm>

#include "drives/drivewatcher.h"
#include "window/checkrowlist.h"
#include "window/driverowtext.h"
#include "window/ejectrun.h"
#include "window/fac.h"

namespace {
std::vector<RemovableDrive> TickedDriveRows(const CheckRowModel& rows) {
    std::vector<RemovableDrive> drives;
    for (int i = 0; i < rows.Count(); ++i)
        if (rows.Ticked(i) && rows.Drive(i)) drives.push_back(*rows.Drive(i));
    return drives;
}

std::vector<DriveRowValue> RowsFor(const QList<RemovableDrive>& drives) {
    std::vector<DriveRowValue> rows;
    for (const RemovableDrive& drive : drives)
        rows.push_back({DriveRowText(drive.letter, QueryDriveSpace(drive.mountPoint)), drive});
    return rows;
}

// Takes every row's drive, ticked or not, so a space refresh keeps the same rows rather than
// taking in drives that came meanwhile.
QList<RemovableDrive> DrivesOfRows(const CheckRowModel& rows) {
    QList<RemovableDrive> drives;
    for (int i = 0; i < rows.Count(); ++i)
        if (rows.Drive(i)) drives.append(*rows.Drive(i));
    return drives;
}
}  // namespace

void Fac::StartFollowingDrives() {
    driveWatcher_ = new DriveWatcher(this);
    connect(driveWatcher_, &DriveWatcher::DrivesChanged, this, &Fac::FollowDrives);
    for (CheckRowList* list : {List1, List2})
        connect(list, &CheckRowList::RowMenuRequested, this,
                [this, list](int row, const QPoint& at) { OnDriveMenu(list, row, at); });
    // Started only after the connections are made, so every change it signals reaches
    // FollowDrives.
    driveWatcher_->Start();
}

bool Fac::ListShowsDrives(const CheckRowList* list) const {
    // List2 shows drives under Outs(0); List1 shows them only while it lists sources rather than
    // found files, with fm(1) chosen.
    return list == List2 ? Outs[0]->isChecked() : ListShowsSources && fm[1]->isChecked();
}

// Rows follow the drives as they come and go; ticks, places and the current row stay with their drive.
void Fac::FollowDrives() {
    for (CheckRowList* list : {List1, List2}) {
        if (!ListShowsDrives(list)) continue;
        list->FollowDrives(RowsFor(driveWatcher_->Drives()));
        if (list == List1) RebuildSourceRoots();
    }
}

void Fac::ShowDrivesNow(CheckRowList* list) {
    list->FollowDrives(RowsFor(RemovableDrives()));
    if (list == List1) RebuildSourceRoots();
}

void Fac::ShowDriveSpace() {
    for (CheckRowList* list : {List1, List2})
        if (ListShowsDrives(list)) list->FollowDrives(RowsFor(DrivesOfRows(list->Rows())));
}

bool Fac::DriveBusy(const RemovableDrive& drive) const {
    // A copy may write to or read from any drive: while it runs, none is ejected or formatted.
    if (CopyRunning) return true;
    // An eject run counts as busy only while it is a child of the window; EjectDrives unparents it
    // on Done.
    for (const EjectRun* run : findChildren<EjectRun*>())
        if (run->Ejects(drive)) return true;
    return false;
}

void Fac::OnDriveMenu(CheckRowList* list, int row, const QPoint& at) {
    if (!ListShowsDrives(list) || row < 0 || !list->Rows().Drive(row)) return;
    // Copied, because the menu's own loop below lets the watcher rewrite the rows while the menu
    // is open.
    const RemovableDrive drive = *list->Rows().Drive(row);
    const std::vector<RemovableDrive> ticked = TickedDriveRows(list->Rows());
    const bool busy = DriveBusy(drive);
    const bool tickedBusy = std::any_of(ticked.begin(), ticked.end(), [this](const auto& d) { return DriveBusy(d); });
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("DriveMenu"));
    QAction* open = menu.addAction(tr("打开(&O)"));
    QAction* eject = busy ? nullptr : menu.addAction(tr("弹出(&E)"));
    QAction* format = busy ? nullptr : menu.addAction(tr("格式化(&D)…"));
    QAction* ejectTicked = nullptr;
    if (!ticked.empty() && !tickedBusy) {
        menu.addSeparator();
        ejectTicked = menu.addAction(tr("弹出所有勾选的驱动器(&J)"));
    }
    // Null when the menu is dismissed; an action that was never added stays null, so it can't
    // match a real choice.
    QAction* chosen = menu.exec(at);
    if (!chosen) return;
    if (chosen == open) OpenDrive(list, drive);
    if (chosen == eject) EjectDrives(list, {drive});
    if (chosen == format) FormatDrive(list, drive);
    if (chosen == ejectTicked) EjectDrives(list, ticked);
}

void Fac::EjectDrives(CheckRowList* list, const std::vector<RemovableDrive>& drives) {
    if (!DrivesStillThere(list, drives)) return;
    for (const RemovableDrive& drive : drives)
        if (DriveBusy(drive)) return;  // the menu offered it before a copy began
    auto* run = new EjectRun(QList<RemovableDrive>(drives.begin(), drives.end()), this);
    connect(run, &EjectRun::Done, this, [this, run](const QList<EjectOutcome>& outcomes) {
        run->deleteLater();
        run->setParent(nullptr);  // no longer counts as busy
        ShowDriveSpace();
        ShowMessage(EjectMessage(outcomes));
    });
    run->Start();
}
