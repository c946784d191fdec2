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
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { setCurrentIndex({}); });
    connect(&model_, &CheckRowModel::EmptyTextChanged, viewport(), qOverload<>(&QWidget::update));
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

void CheckRowList::RemoveRow(int row) {
    if (row < 0) return;
    if (row == CurrentRow()) SetCurrentRow(-1);
    model_.RemoveRow(row);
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
