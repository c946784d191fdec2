#include "window/checkrowlist.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

CheckRowList::CheckRowList(QWidget* parent) : QListView(parent), model_(this) {
    setModel(&model_);
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(2000);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { setCurrentIndex({}); });
}

int CheckRowList::CurrentRow() const {
    const QModelIndex at = currentIndex();
    return at.isValid() ? at.row() : -1;
}

QString CheckRowList::CurrentText() const {
    const int row = CurrentRow();
    return row < 0 ? QString() : model_.Text(row);
}

void CheckRowList::SetCurrentRow(int row) { setCurrentIndex(row < 0 ? QModelIndex() : model_.index(row)); }

void CheckRowList::FollowDrives(const std::vector<DriveRowValue>& rows) {
    const RemovableDrive* current = CurrentRow() < 0 ? nullptr : model_.Drive(CurrentRow());
    const bool stays = current && std::any_of(rows.begin(), rows.end(), [&](const DriveRowValue& row) {
                           return SameRowDrive(row.drive, *current);
                       });
    if (!stays) SetCurrentRow(-1);
    model_.FollowDrives(rows);
}

void CheckRowList::ClickRow(int row) {
    if (row < 0 || row >= model_.Count()) return;
    SetCurrentRow(row);
    model_.Toggle(row);
    emit RowClicked();
}

void CheckRowList::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid()) SetCurrentRow(at.row());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid()) ClickRow(at.row());
}

// The press did all the work; the base class would toggle the tick box a second time.
void CheckRowList::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

// A quick second click is a second click, not an edit request.
void CheckRowList::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CheckRowList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        ClickRow(CurrentRow() < 0 ? 0 : CurrentRow());
        return;
    }
    QListView::keyPressEvent(event);
}

// The view shows the focus on the current row only: tabbing in gives it one, untouched. (Space
// with no current row ticks the first row in any case.)
void CheckRowList::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    const bool tabbed = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (tabbed && CurrentRow() < 0 && model_.Count() > 0) SetCurrentRow(0);
}

void CheckRowList::contextMenuEvent(QContextMenuEvent* event) {
    int row = -1;
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        row = indexAt(event->pos()).row();
    } else {
        row = CurrentRow();
        if (row >= 0) at = viewport()->mapToGlobal(visualRect(model_.index(row)).bottomLeft());
    }
    event->accept();
    emit RowMenuRequested(row, at);
}
