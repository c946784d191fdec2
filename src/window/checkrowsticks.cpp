/*
 * Statuses live in sticks_ keyed by block object rather than on rows, so a row finds its status
 * through its drive when asked. Each change emits dataChanged over the rows it touches so that
 * views redraw them.
 */
#include <QStringLiteral>

#include "window/checkrowmodel.h"
#include "window/drivetooltip.h"

// A copy's status on drive rows, kept apart from how the rows are filled: it follows a drive by
// its block object, wherever its row goes.

void CheckRowModel::SetStickStatus(const QString& blockObject, const StickStatus& status) {
    // Kept even when no row shows that drive yet; a row for it shows the status once it comes.
    sticks_[blockObject] = status;
    // Only rows_ is scanned: drive rows are never found files.
    for (int i = 0; i < int(rows_.size()); ++i)
        if (const RemovableDrive* drive = Drive(i); drive && drive->blockObject == blockObject)
            emit dataChanged(index(i), index(i), {kStickDoneRole, kStickTextRole, kStickBadRole, Qt::ToolTipRole});
}

void CheckRowModel::ClearStickStatuses() {
    if (sticks_.empty()) return;
    sticks_.clear();
    // No role list: every role of the rows may have changed.
    if (!rows_.empty()) emit dataChanged(index(0), index(int(rows_.size()) - 1));
}

void CheckRowModel::MoveStickEndsToToolTips() {
    if (sticks_.empty()) return;
    for (auto& [blockObject, status] : sticks_) {
        // Statuses already moved have no text, so a second call adds nothing. Text "done" with tip
        // "a" becomes tip "done\na".
        if (status.text.isEmpty()) continue;
        status.tip = status.tip.isEmpty() ? status.text : status.text + QLatin1Char('\n') + status.tip;
        status.text.clear();
        status.done = -1;
    }
    if (!rows_.empty()) emit dataChanged(index(0), index(int(rows_.size()) - 1));
}

QVariant CheckRowModel::StickData(int i, int role) const {
    if (sticks_.empty() ||
        (role != kStickDoneRole && role != kStickTextRole && role != kStickBadRole && role != Qt::ToolTipRole))
        return {};
    const RemovableDrive* drive = Drive(i);
    if (!drive) return {};
    const auto found = sticks_.find(drive->blockObject);
    if (found == sticks_.end()) return {};
    const StickStatus& status = found->second;
    if (status.text.isEmpty() && role != Qt::ToolTipRole) return {};  // the drive's own text is drawn
    if (role == kStickDoneRole) return status.done;
    if (role == kStickTextRole) return status.text;
    if (role == kStickBadRole) return status.bad;
    // The tooltip is built from the drive together with the kept tip.
    return DriveToolTip(*drive, status.tip);
}
