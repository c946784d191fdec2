#pragma once
#include <QList>
#include <QListView>
#include <functional>

#include "window/checkrowmodel.h"

// A list whose every row carries a tick box. A click anywhere on a row (or the space key on
// the row the keyboard is on) toggles its tick, makes it the current row and raises RowClicked
// once. The current row is the row last clicked, and only a click makes one: the arrow keys and
// tabbing in move the keyboard's place alone, and a right click moves nothing, so what a command
// acts on is always what the user last clicked. With no row under the keyboard, the space key
// ticks the first row, so a list can be used from the keyboard alone.
class QAction;

class CheckRowList : public QListView {
    Q_OBJECT
  public:
    explicit CheckRowList(QWidget* parent = nullptr);

    CheckRowModel& Rows() { return model_; }
    const CheckRowModel& Rows() const { return model_; }

    // The row last clicked, or -1 when there is none (before the first click, after a clear).
    int CurrentRow() const;
    void SetCurrentRow(int row);
    // Draws the current row highlighted, where it decides what a command acts on.
    void ShowCurrentRow();

    // Makes the drive rows these (CheckRowModel::FollowDrives). The current row stays current
    // while its drive is there; when it goes no row is current, so that no command meant for it
    // acts on a neighbour.
    void FollowDrives(const std::vector<DriveRowValue>& rows);

    // Takes out a row that is not a found file. When it was the current row no row is current,
    // so that no command meant for it acts on a neighbour.
    void RemoveRow(int row);

    // Toggles a row as a click of the user does.
    void ClickRow(int row);

    // From now on Shift+click and Shift+Space tick or untick every row from the row last clicked
    // to the one under the mouse or the keyboard, as a plain click would that one; it then
    // becomes the row last clicked.
    void TakeRanges() { ranges_ = true; }
    // Ticks or unticks rows first..last at once, as the user asked; raises RowsTicked.
    void TickRows(int first, int last, bool ticked);
    // Actions every menu of this list ends with, whatever row it is on (settings of the list's
    // role); a menu on no row holds at least these.
    void AddMenuAction(QAction* action) { menuActions_.append(action); }
    const QList<QAction*>& MenuActions() const { return menuActions_; }

    // Folders dropped from a file manager are handed on (FoldersDropped) while when() holds;
    // otherwise nothing may be dropped here.
    void TakeDroppedFolders(std::function<bool()> when);

  signals:
    void RowClicked();
    // Several rows were ticked or unticked at once (a range, a folder); the model's ticked total
    // has followed.
    void RowsTicked();
    // A right click on a row (its tick and the current row unchanged), or the menu key on the
    // row the keyboard is on: where the menu goes, in global coordinates.
    void RowMenuRequested(int row, const QPoint& globalPos);
    // Local folders dropped onto the list, as native paths.
    void FoldersDropped(const QList<QByteArray>& folders);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

  private:
    void PaintEmptyText();
    void Mark();
    // A Shift+click or Shift+Space on row; false when it is a plain one.
    bool TickRangeTo(int row);

    CheckRowModel model_;
    QPersistentModelIndex current_;  // the row last clicked; follows rows taken out or added
    bool showsCurrent_ = false;
    std::function<bool()> takesFolders_;
    bool ranges_ = false;
    QList<QAction*> menuActions_;
};
