#include "window/checkrowdelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "window/checkrowmodel.h"
#include "window/plaintext.h"

namespace {
const QAbstractItemView* ViewOf(const QStyleOptionViewItem& option) {
    return qobject_cast<const QAbstractItemView*>(option.widget);
}

QStyle* StyleOf(const QStyleOptionViewItem& option) {
    return option.widget ? option.widget->style() : QApplication::style();
}

// The room the style leaves on each side of an item's text.
int TextMargin(const QStyleOptionViewItem& option) {
    return StyleOf(option)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
}

// The right edge of what the list shows, in the viewport's coordinates. For found files the
// vertical scroll bar's room is kept whether it shows or not, so the columns never move.
int VisibleRight(const QStyleOptionViewItem& option, bool keepScrollBarRoom) {
    const QAbstractItemView* view = ViewOf(option);
    if (!view) return option.rect.right();
    int right = view->viewport()->width();
    if (keepScrollBarRoom && !view->verticalScrollBar()->isVisible())
        right -= StyleOf(option)->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    return right - 1;
}

// The size field after the name: "|" and nine characters, the longest a size text has up to
// 9999 GB (its trailing spaces may go).
QString SizeColumnSample() { return QStringLiteral("|") + QString(9, QLatin1Char('0')); }
}  // namespace

QStyleOptionViewItem CheckRowDelegate::Fitted(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem fitted = option;
    initStyleOption(&fitted, index);
    fitted.rect.setRight(std::min(fitted.rect.right(), VisibleRight(option, false)));
    fitted.textElideMode = Qt::ElideMiddle;
    return fitted;
}

bool CheckRowDelegate::Cut(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QStyleOptionViewItem fitted = Fitted(option, index);
    const QRect text = StyleOf(fitted)->subElementRect(QStyle::SE_ItemViewItemText, &fitted, fitted.widget);
    const int room = text.width() - 2 * TextMargin(fitted);
    return fitted.fontMetrics.horizontalAdvance(fitted.text) > room;
}

void CheckRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QVariant nameField = index.data(CheckRowModel::kNameFieldRole);
    if (!nameField.isValid() && index.data(CheckRowModel::kStickTextRole).isValid())
        return PaintWithStick(painter, option, index);
    if (!nameField.isValid()) return QStyledItemDelegate::paint(painter, Fitted(option, index), index);
    QStyleOptionViewItem found = option;
    initStyleOption(&found, index);
    const int room = NameRoom(found);
    if (found.fontMetrics.horizontalAdvance(nameField.toString()) <= room)
        return QStyledItemDelegate::paint(painter, option, index);
    PaintNarrowed(painter, found, nameField.toString(), room);
}

// The drive's text in the left part, cut in its middle if need be; the copy's status right of it,
// over a bar of the share written while the copy runs.
void CheckRowDelegate::PaintWithStick(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    QStyleOptionViewItem fitted = Fitted(option, index);
    const QString text = index.data(CheckRowModel::kStickTextRole).toString();
    const double done = index.data(CheckRowModel::kStickDoneRole).toDouble();
    const bool bad = index.data(CheckRowModel::kStickBadRole).toBool();
    const QFontMetrics& metrics = fitted.fontMetrics;
    const int pad = metrics.averageCharWidth();
    const int width = std::min(fitted.rect.width() / 2, metrics.horizontalAdvance(text) + 2 * pad);
    const QRect stick(fitted.rect.right() - width + 1, fitted.rect.top() + 1, width, fitted.rect.height() - 2);
    fitted.rect.setRight(stick.left() - 1);
    StyleOf(fitted)->drawControl(QStyle::CE_ItemViewItem, &fitted, painter, fitted.widget);
    painter->save();
    const QPalette& palette = fitted.palette;
    if (done >= 0) {
        painter->fillRect(stick, palette.color(QPalette::Base));
        QColor filled = palette.color(QPalette::Highlight);
        filled.setAlpha(90);
        painter->fillRect(
            QRect(stick.topLeft(), QSize(int(stick.width() * std::clamp(done, 0.0, 1.0)), stick.height())), filled);
        painter->setPen(palette.color(QPalette::Mid));
        painter->drawRect(stick.adjusted(0, 0, -1, -1));
    }
    painter->setPen(bad ? QColor(192, 0, 0) : palette.color(QPalette::Text));
    painter->setFont(fitted.font);
    painter->drawText(stick, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, stick.width() - pad));
    painter->restore();
}

// The room for a found file's name before its size column, measured as if the row were not
// scrolled sideways, so that scrolling moves every column alike.
int CheckRowDelegate::NameRoom(const QStyleOptionViewItem& option) const {
    const QRect textRect = StyleOf(option)->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget);
    const int margin = TextMargin(option);
    const int left = textRect.left() + margin - option.rect.left();
    const int room =
        VisibleRight(option, true) - left - option.fontMetrics.horizontalAdvance(SizeColumnSample()) - margin;
    return std::max(room, option.fontMetrics.averageCharWidth() * 4);
}

// The name cut to its room and padded with spaces up to it, then the rest of the row (size,
// bytes, path) as it is: one text, drawn and underlined as any other row.
void CheckRowDelegate::PaintNarrowed(QPainter* painter, QStyleOptionViewItem option, const QString& nameField,
                                     int room) const {
    const QFontMetrics& metrics = option.fontMetrics;
    QString name = nameField;
    while (name.endsWith(QLatin1Char(' '))) name.chop(1);
    if (metrics.horizontalAdvance(name) > room) name = metrics.elidedText(name, Qt::ElideRight, room);
    const int spaces =
        (room - metrics.horizontalAdvance(name)) / std::max(1, metrics.horizontalAdvance(QLatin1Char(' ')));
    option.text = name + QString(std::max(0, spaces), QLatin1Char(' ')) + option.text.mid(nameField.size());
    option.textElideMode = Qt::ElideNone;
    StyleOf(option)->drawControl(QStyle::CE_ItemViewItem, &option, painter, option.widget);
}

// Rows other than found files never reach past the list's width: they are cut instead.
QSize CheckRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QAbstractItemView* view = ViewOf(option);
    if (view && !index.data(CheckRowModel::kNameFieldRole).isValid())
        size.setWidth(std::min(size.width(), view->viewport()->width()));
    return size;
}

bool CheckRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid() || index.data(CheckRowModel::kNameFieldRole).isValid() ||
        !Cut(option, index))
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString whole = PlainAsRichText(index.data(Qt::DisplayRole).toString());
    const QString more = index.data(Qt::ToolTipRole).toString();
    QToolTip::showText(event->globalPos(), more.isEmpty() ? whole : whole + more, view->viewport(),
                       view->visualRect(index));
    return true;
}
