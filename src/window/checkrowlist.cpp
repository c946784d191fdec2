#include "window/checkrowlist.h"

#include <QKeyEvent>
#include <QMouseEvent>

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

void CheckRowList::ClickRow(int row) {
    if (row < 0 || row >= model_.Count()) return;
    SetCurrentRow(row);
    model_.Toggle(row);
    emit RowClicked();
}

void CheckRowList::mousePressEvent(QMouseEvent* event) {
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
        ClickRow(CurrentRow());
        return;
    }
    QListView::keyPressEvent(event);
}
