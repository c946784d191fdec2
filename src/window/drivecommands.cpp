// What the user does to one drive or the ticked ones: the drive menu, open, eject and format.
#include <QAction>
#include <QMenu>
#include <algorithm>

#include "drives/drivewatcher.h"
#include "window/albumfoldersaction.h"
#include "window/checkrowlist.h"
#include "window/drivescontroller.h"
#include "window/drivetexts.h"
#include "window/ejectrun.h"
#include "window/filemanager.h"
#include "window/formatdialog.h"
#include "window/listmenu.h"
#include "window/messagebox.h"
#include "window/objectnames.h"

void DrivesController::OnMenu(CheckRowList* list, int row, const QPoint& at) {
    if (!ShowsDrives(list)) return;
    if (row < 0 || !list->Rows().Drive(row)) return ShowListActions(window_, list, at);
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
    QAction* formatTicked = nullptr;
    if (!ticked.empty() && !tickedBusy) {
        menu.addSeparator();
        ejectTicked = menu.addAction(tr("弹出所有勾选的驱动器(&J)"));
        if (ticked.size() >= 2) formatTicked = menu.addAction(tr("格式化所有勾选的驱动器(&F)…"));
    }
    if (list->objectName() == QLatin1String(objectnames::kDestinationList)) AddAlbumFoldersToggle(menu);
    AddListActions(menu, list);
    QAction* chosen = menu.exec(at);
    if (!chosen) return;
    if (chosen == open) Open(list, drive);
    if (chosen == eject) Eject(list, {drive});
    if (chosen == format) Format(list, drive);
    if (chosen == ejectTicked) Eject(list, ticked);
    if (chosen == formatTicked) FormatTicked(list, ticked);
}

namespace {
// How long a click waits for a look at a mount point: a stick that takes longer is taken as it was
// listed, and UDisks2 or the file manager has the last word.
constexpr int kClickLookMs = 50;
}  // namespace

// A stick pulled a moment ago is still listed until UDisks2's word of it arrives; its mount point
// shows at once that it is gone, or holds another device.
bool DrivesController::StillMountedThere(CheckRowList* list, const RemovableDrive& drive, bool answering) {
    if (!StillListed(list, {drive}, answering)) return false;
    const MountLook look = LookAtMount(drive.mountPoint, kClickLookMs);
    if (SeenAt(drive, look) != MountSeen::Other) return true;
    SayGone(list, drive);
    return false;
}

// Opening needs no word from UDisks2: the row's drive as last listed, mounted where it was.
void DrivesController::Open(CheckRowList* list, const RemovableDrive& drive) {
    if (StillMountedThere(list, drive, true)) OpenInFileManager(drive.mountPoint);
}

// The dialog opens at once; it asks UDisks2 what it can make, and checks the drive once more just
// before formatting, both without waiting. A stick that does not answer may still be formatted.
void DrivesController::Format(CheckRowList* list, const RemovableDrive& drive) {
    // A copy handles clicks between its files: never wipe a drive it may be writing to.
    if (Busy(drive) || !StillMountedThere(list, drive, false)) return;
    FormatDriveDialog(window_, drive, watcher_->Letters(), kFormatOptionFull);
    // A new file system is a new device at the mount point, and drives may have come or gone
    // while the dialog was open: the rows follow what UDisks2 says now.
    watcher_->Refresh();
}

// One dialog for all of them; each drive is checked again by its own format just before.
void DrivesController::FormatTicked(CheckRowList* list, const std::vector<RemovableDrive>& drives) {
    for (const RemovableDrive& drive : drives)
        if (Busy(drive) || !StillMountedThere(list, drive, false)) return;
    FormatDrivesDialog(window_, drives, watcher_->Letters(), kFormatOptionFull);
    watcher_->Refresh();
}

// Its writer has ended, so the copy no longer holds it; any eject already under way does.
void DrivesController::EjectEnded(const RemovableDrive& drive, std::function<void(const EjectResult&)> done) {
    for (const EjectRun* run : findChildren<EjectRun*>())
        if (run->Ejects(drive)) return;
    // A stick pulled already is said on its line, not in a box that would hold the copy's window.
    const QList<RemovableDrive>& now = watcher_->Drives();
    if (std::none_of(now.begin(), now.end(), [&](const RemovableDrive& listed) { return Unchanged(drive, listed); }))
        return done(std::unexpected(EjectFailure{EjectStep::NotListed, {}}));
    auto* run = new EjectRun({drive}, this);
    connect(run, &EjectRun::Done, this, [this, run, done](const QList<EjectOutcome>& outcomes) {
        run->deleteLater();
        run->setParent(nullptr);
        ShowSpace();
        done(outcomes.value(0).result);
    });
    run->Start();
}

// The eject asks UDisks2 itself, each call bounded: one that never answers ends in the message.
void DrivesController::Eject(CheckRowList* list, const std::vector<RemovableDrive>& drives) {
    if (!StillListed(list, drives, false)) return;
    for (const RemovableDrive& drive : drives)
        if (Busy(drive)) return;  // the menu offered it before a copy began
    auto* run = new EjectRun(QList<RemovableDrive>(drives.begin(), drives.end()), this);
    connect(run, &EjectRun::Done, this, [this, run](const QList<EjectOutcome>& outcomes) {
        run->deleteLater();
        run->setParent(nullptr);  // no longer counts as busy
        ShowSpace();
        OpenMessage(window_, EjectMessage(outcomes), this, {});
    });
    run->Start();
}
