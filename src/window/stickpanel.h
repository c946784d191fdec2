#pragma once
#include <QWidget>

#include <vector>

#include "copy/destination.h"
#include "drives/drives.h"
#include "window/checkrowmodel.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class StickLine;

// Every stick of a copy onto drives at a glance, a line each, in the place of the list it covers
// (the found files): from the start of the writing until the user goes back to that list, or a
// search or another copy begins. Ten lines fit without a scroll bar.
class StickPanel : public QWidget {
    Q_OBJECT
  public:
    // Takes the place of `covered` (same parent, same place) while shown.
    explicit StickPanel(QWidget* covered);

    // One line for each drive written to, in order, and the panel shown in the list's place.
    void Begin(const std::vector<Destination>& destinations);
    // Every line taken away.
    void Clear();
    // A line for one more drive, in the place of `replacing` (deleted) or last, and the panel
    // shown: a stick plugged in while automatic copying is on.
    StickLine* Add(const RemovableDrive& drive, StickLine* replacing = nullptr);
    // What the copy onto the drive with that block object says now.
    void SetStatus(const QString& blockObject, const StickStatus& status);
    // The line's eject ended.
    void SetEjected(const RemovableDrive& drive, const QString& text, bool bad);
    // Gives the place back to the covered list.
    void GiveBack();
    QList<StickLine*> Lines() const;

    QLabel* Title = nullptr;
    QPushButton* BackButton = nullptr;

  signals:
    void EjectClicked(const RemovableDrive& drive);

  private:
    StickLine* LineOf(const QString& blockObject) const;
    StickLine* MakeLine(const RemovableDrive& drive, int at);
    void ShowInPlace();
    int LineHeight() const;
    void AlignColumns();

    QWidget* covered_;
    QScrollArea* scroll_ = nullptr;
    QWidget* lines_ = nullptr;
    QVBoxLayout* linesLayout_ = nullptr;
};

class DrivesController;
struct MainWindowLayout;
// The panel over the found files, given back when a search begins or the sources change, its
// lines' 弹出 ejecting through drives.
StickPanel* MakeStickPanel(const MainWindowLayout& ui, DrivesController& drives);
