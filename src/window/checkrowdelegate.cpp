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
    found.text = FoundRowText(option, index);
    found.textElideMode = Qt::ElideNone;
    StyleOf(found)->drawControl(QStyle::CE_ItemViewItem, &found, painter, found.widget);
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

// The name cut to its column and padded with spaces up to it, the size, and the folder cut in its
// middle to the last column: one text, drawn and underlined as any other row. The columns are
// measured as the list's width less the vertical scroll bar's, so they never move.
QString CheckRowDelegate::FoundRowText(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem found = option;
    initStyleOption(&found, index);
    const QFontMetrics& metrics = found.fontMetrics;
    const QRect textRect = StyleOf(found)->subElementRect(QStyle::SE_ItemViewItemText, &found, found.widget);
    const int margin = TextMargin(found);
    const int width = VisibleRight(found, true) - (textRect.left() + margin - found.rect.left()) - margin;
    const int rest = width - metrics.horizontalAdvance(SizeColumnSample());
    const int folderRoom = std::max(rest * 2 / 5, metrics.averageCharWidth() * 4);
    const int nameRoom = std::max(rest - folderRoom, metrics.averageCharWidth() * 4);
    QString name = index.data(CheckRowModel::kNameFieldRole).toString();
    while (name.endsWith(QLatin1Char(' '))) name.chop(1);
    name = metrics.elidedText(name, Qt::ElideRight, nameRoom);
    const int spaces =
        (nameRoom - metrics.horizontalAdvance(name)) / std::max(1, metrics.horizontalAdvance(QLatin1Char(' ')));
    QString size = index.data(CheckRowModel::kSizeFieldRole).toString();
    while (size.endsWith(QLatin1Char(' '))) size.chop(1);
    const QChar bar('|');
    const QString folder = metrics.elidedText(index.data(CheckRowModel::kFolderFieldRole).toString(), Qt::ElideMiddle,
                                              folderRoom - metrics.horizontalAdvance(bar));
    return name + QString(std::max(0, spaces), QLatin1Char(' ')) + bar + size + bar + folder;
}

// Rows never reach past the list's width: they are cut instead, so the list never scrolls sideways.
QSize CheckRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (const QAbstractItemView* view = ViewOf(option))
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
