#pragma once
#include <QStyledItemDelegate>

// Draws check rows so that nothing the user needs is cut off at the list's edge. A row that is
// not a found file (a drive, a category folder) is cut in its middle with "…" to the list's
// width, so both ends show, and its tooltip then begins with the whole text. A found file's row
// reads "name|size|folder" in three columns that end left of the vertical scroll bar, whether
// the bar shows or not: the name cut at its end if need be, the folder in its middle, so that
// the rows of one album read together; its tooltip has the full path. A drive row with a copy's status keeps its right
// part for it: a bar of the share written with the status over it, or how the copy onto it ended.
class CheckRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The text a found file's row is drawn with in that list (option as the list gives it).
    QString FoundRowText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

  private:
    void PaintWithStick(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The row as it is drawn: its rectangle up to the list's visible edge, cut in the middle.
    QStyleOptionViewItem Fitted(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // Whether the row's text is drawn cut short.
    bool Cut(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
