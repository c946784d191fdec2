// What the user does to one drive or the ticked ones: the drive menu, open, eject and format.
#include <QAction>
#include <QMenu>
#include <algorithm>

#include "window/checkrowlist.h"
#include "window/drivescontroller.h"
#include "window/ejectrun.h"
#include "window/filemanager.h"
#include "window/formatdialog.h"
#include "window/messagebox.h"

void DrivesController::OnMenu(CheckRowList* list, int row, const QPoint& at) {
    if (!ShowsDrives(list) || row < 0 || !list->Rows().Drive(row)) return;
    const RemovableDrive drive = *list->Rows().Drive(row);
    const std::vector<RemovableDrive> ticked = list->Rows().TickedDrives();
    const bool busy = Busy(drive);
    const bool tickedBusy = std::any_of(ticked.begin(), ticked.end(), [this](const auto& d) { return Busy(d); });
    QMenu menu(window_);
    menu.setObjectName(QStringLiteral("DriveMenu"));
    QAction* open = menu.addAction(tr("打开(&O)"));
    QAction* eject = busy ? nullptr : menu.addAction(tr("弹出(&E)"));
    QAction* format = busy ? nullptr : menu.addAction(tr("格式化(&D)…"));
    QAction* ejectTicked = nullptr;
    if (!ticked.empty() && !tickedBusy) {
        menu.addSeparator();
        ejectTicked = menu.addAction(tr("弹出所有勾选的驱动器(&J)"));
    }
    QAction* chosen = menu.exec(at);
    if (!chosen) return;
    if (chosen == open) Open(list, drive);
    if (chosen == eject) Eject(list, {drive});
    if (chosen == format) Format(list, drive);
    if (chosen == ejectTicked) Eject(list, ticked);
}

void DrivesController::Open(CheckRowList* list, const RemovableDrive& drive) {
    if (StillThere(list, {drive})) OpenInFileManager(drive.mountPoint);
}

void DrivesController::Format(CheckRowList* list, const RemovableDrive& drive) {
    // A copy handles clicks between its files: never wipe a drive it may be writing to.
    if (Busy(drive) || !StillThere(list, {drive})) return;
    // The drives as they are now, keeping their ticks: a new file system is a new device at the
    // mount point, shown in every list that shows the drive; without one, drives may have come
    // or gone while the dialog was open.
    if (FormatDriveDialog(window_, drive, kFormatOptionFull) == FormatDialogResult::NotFormatted)
        return ShowDrivesNow(list);
    for (const Followed& followed : lists_)
        if (followed.showsDrives()) ShowDrivesNow(followed.list);
}

void DrivesController::Eject(CheckRowList* list, const std::vector<RemovableDrive>& drives) {
    if (!StillThere(list, drives)) return;
    for (const RemovableDrive& drive : drives)
        if (Busy(drive)) return;  // the menu offered it before a copy began
    auto* run = new EjectRun(QList<RemovableDrive>(drives.begin(), drives.end()), this);
    connect(run, &EjectRun::Done, this, [this, run](const QList<EjectOutcome>& outcomes) {
        run->deleteLater();
        run->setParent(nullptr);  // no longer counts as busy
        ShowSpace();
        ShowMessage(window_, EjectMessage(outcomes));
    });
    run->Start();
}
