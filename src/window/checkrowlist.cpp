#include "window/checkrowlist.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <algorithm>

#include "window/checkrowdelegate.h"

namespace {
// The local folders among what is dragged; files and remote places are not folders to add.
QList<QByteArray> LocalFolders(const QMimeData* data) {
    QList<QByteArray> folders;
    if (!data || !data->hasUrls()) return folders;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QByteArray path = QFile::encodeName(url.toLocalFile());
        if (QFileInfo(QFile::decodeName(path)).isDir()) folders.append(path);
    }
    return folders;
}
}  // namespace

CheckRowList::CheckRowList(QWidget* parent) : QListView(parent), model_(this) {
    setModel(&model_);
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(2000);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setItemDelegate(new CheckRowDelegate(this));
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { SetCurrentRow(-1); });
    connect(&model_, &CheckRowModel::EmptyTextChanged, viewport(), qOverload<>(&QWidget::update));
}

int CheckRowList::CurrentRow() const { return current_.isValid() ? current_.row() : -1; }

// The keyboard's place goes along, so the arrow keys go on from the row clicked.
void CheckRowList::SetCurrentRow(int row) {
    current_ = row < 0 ? QModelIndex() : model_.index(row);
    setCurrentIndex(current_);
    Mark();
}

void CheckRowList::ShowCurrentRow() {
    showsCurrent_ = true;
    setSelectionMode(QAbstractItemView::SingleSelection);
    Mark();
}

// The selection is the view's way to draw a row highlighted; it follows the current row only.
void CheckRowList::Mark() {
    if (!showsCurrent_ || !selectionModel()) return;
    if (current_.isValid())
        selectionModel()->select(current_, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clearSelection();
}

QItemSelectionModel::SelectionFlags CheckRowList::selectionCommand(const QModelIndex&, const QEvent*) const {
    return QItemSelectionModel::NoUpdate;
}

void CheckRowList::FollowDrives(const std::vector<DriveRowValue>& rows) {
    const RemovableDrive* current = CurrentRow() < 0 ? nullptr : model_.Drive(CurrentRow());
    const bool stays = current && std::any_of(rows.begin(), rows.end(), [&](const DriveRowValue& row) {
                           return SameStickInSlot(row.drive, *current);
                       });
    if (!stays) SetCurrentRow(-1);
    model_.FollowDrives(rows);
}

void CheckRowList::RemoveRow(int row) {
    if (row < 0) return;
    if (row == CurrentRow()) SetCurrentRow(-1);
    model_.RemoveRow(row);
    Mark();
}

void CheckRowList::ClickRow(int row) {
    if (row < 0 || row >= model_.Count()) return;
    SetCurrentRow(row);
    model_.Toggle(row);
    emit RowClicked();
}

void CheckRowList::TickRows(int first, int last, bool ticked) {
    model_.SetTickedRange(first, last, ticked);
    emit RowsTicked();
}

bool CheckRowList::TickRangeTo(int row) {
    const int anchor = CurrentRow();
    if (!ranges_ || anchor < 0 || row < 0 || row >= model_.Count()) return false;
    const bool ticked = !model_.Ticked(row);
    SetCurrentRow(row);
    TickRows(anchor, row, ticked);
    return true;
}

// A right click only opens the menu: it never makes the row under it the one a copy goes to.
void CheckRowList::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) return setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    const QModelIndex at = indexAt(event->position().toPoint());
    if (!at.isValid()) return;
    if (event->modifiers() & Qt::ShiftModifier && TickRangeTo(at.row())) return;
    ClickRow(at.row());
}

// The press did all the work; the base class would toggle the tick box a second time.
void CheckRowList::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

// A quick second click is a second click, not an edit request.
void CheckRowList::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CheckRowList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && (event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
        const int row = currentIndex().isValid() ? currentIndex().row() : 0;
        if (event->modifiers() & Qt::ShiftModifier && TickRangeTo(row)) return;
        ClickRow(row);
        return;
    }
    QListView::keyPressEvent(event);
}

// The view shows the focus on the keyboard's row only: tabbing in puts it on the current row, or
// on the first, which it does not make current. (Space with no such row ticks the first row.)
void CheckRowList::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    const bool tabbed = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (!tabbed || model_.Count() == 0) return;
    const QModelIndex keyboard = current_.isValid() ? QModelIndex(current_) : model_.index(0);
    if (!currentIndex().isValid()) selectionModel()->setCurrentIndex(keyboard, QItemSelectionModel::NoUpdate);
}

void CheckRowList::contextMenuEvent(QContextMenuEvent* event) {
    int row = -1;
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        row = indexAt(event->pos()).row();
    } else {
        row = currentIndex().isValid() ? currentIndex().row() : -1;
        if (row >= 0) at = viewport()->mapToGlobal(visualRect(model_.index(row)).bottomLeft());
    }
    event->accept();
    emit RowMenuRequested(row, at);
}

void CheckRowList::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (model_.Count() == 0 && !model_.EmptyText().isEmpty()) PaintEmptyText();
}

// Grey and centred, in the window's plain font, so that it reads as a hint and not as a row.
void CheckRowList::PaintEmptyText() {
    QPainter painter(viewport());
    QFont plain = font();
    plain.setUnderline(false);
    painter.setFont(plain);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // At most about half the text's length wide, so that it breaks into lines of like length.
    const QFontMetrics metrics(plain);
    const int margin = metrics.averageCharWidth();
    QRect room = viewport()->rect().adjusted(margin, margin, -margin, -margin);
    const int width = std::min(room.width(), metrics.horizontalAdvance(model_.EmptyText()) / 2 + 4 * margin);
    room.adjust((room.width() - width) / 2, 0, -(room.width() - width) / 2, 0);
    painter.drawText(room, Qt::AlignCenter | Qt::TextWordWrap, model_.EmptyText());
}

void CheckRowList::TakeDroppedFolders(std::function<bool()> when) {
    takesFolders_ = std::move(when);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

// The drop is taken as a link, or else a copy, never a move: a file manager told that a folder
// was moved would delete the original.
void CheckRowList::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void CheckRowList::dragMoveEvent(QDragMoveEvent* event) {
    if (!takesFolders_ || !takesFolders_() || LocalFolders(event->mimeData()).isEmpty()) return event->ignore();
    event->setDropAction(event->possibleActions() & Qt::LinkAction ? Qt::LinkAction : Qt::CopyAction);
    event->accept();
}

// Only a link is made: the folder itself is neither moved nor copied. The folders are handed on
// once the drop is over, so that the file manager is not kept waiting on a message box.
void CheckRowList::dropEvent(QDropEvent* event) {
    const QList<QByteArray> folders = LocalFolders(event->mimeData());
    if (!takesFolders_ || !takesFolders_() || folders.isEmpty()) return event->ignore();
    event->setDropAction(event->possibleActions() & Qt::LinkAction ? Qt::LinkAction : Qt::CopyAction);
    event->accept();
    QMetaObject::invokeMethod(
        this, [this, folders] { emit FoldersDropped(folders); }, Qt::QueuedConnection);
}
