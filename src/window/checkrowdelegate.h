#pragma once
#include <QStyledItemDelegate>

// Draws check rows so that nothing the user needs is cut off at the list's edge. A row that is
// not a found file (a drive, a category folder) is cut in its middle with "…" to the list's
// width, so both ends show, and its tooltip then begins with the whole text. A found file's name
// is narrowed, if need be, so that its size stays in sight left of the vertical scroll bar,
// whether the bar shows or not. A drive row with a copy's status keeps its right part for it:
// a bar of the share written with the status over it, or how the copy onto it ended.
class CheckRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  private:
    int NameRoom(const QStyleOptionViewItem& option) const;
    void PaintWithStick(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void PaintNarrowed(QPainter* painter, QStyleOptionViewItem option, const QString& nameField, int room) const;
    // The row as it is drawn: its rectangle up to the list's visible edge, cut in the middle.
    QStyleOptionViewItem Fitted(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // Whether the row's text is drawn cut short.
    bool Cut(const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
