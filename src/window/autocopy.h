#pragma once
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

#include "copy/copyplan.h"
#include "window/mainwindowlayout.h"

class AutoStick;
class DrivesController;
class QAction;
class QMessageBox;
class SearchController;
class SourcesController;
class StickLine;
class StickPanel;
class WindowMode;

// Automatic copying. While its switch (插入U盘后自动复制, a checkable entry of the destination
// list's menus, off at every start) is on, each stick plugged in afterwards gets its own line in
// the stick panel and is filled at once with the files ticked when the switch was turned on, in
// its own AutoStick beside the others. Sticks listed when it was turned on are never touched.
// From then until the switch is off and the last stick has ended, the window is in its automatic
// copying mode (the controls that would change those files or start a search or a copy are
// held), and the status line counts the sticks.
class AutoCopy : public QObject {
    Q_OBJECT
  public:
    // The switch turns on only from the window's idle mode, into automatic copying.
    AutoCopy(const MainWindowLayout& ui, WindowMode& mode, SearchController& search, SourcesController& sources,
             DrivesController& drives, StickPanel* panel);
    ~AutoCopy() override;  // the sticks still being written are stopped

    // Sticks are being filled (the switch may be off already).
    bool Running() const;
    // Asks whether to stop the sticks being filled (Esc, or closing the window); on 是 they stop,
    // unejected, and the switch goes off (and the window closes once they have, when closing).
    void AskStop(bool closing = false);
    // Whether the window may close now: with sticks being filled it asks first, and on 是 closes
    // the window once they have stopped.
    bool MayClose();

  private:
    void OnToggled(bool on);
    bool TurnOn();
    void OnDrivesListed();
    bool Known(const RemovableDrive& drive) const;
    void Arrive(const RemovableDrive& drive);
    StickLine* EndedLineOf(QChar letter);
    void OnStickEnded(bool filled);
    void ShowProgress();
    void ShowCounts();
    void ReleaseWhenDone();
    bool Writes(const RemovableDrive& drive) const;
    void SetSwitch(bool on);
    void Stop(bool closing);

    const MainWindowLayout& ui_;
    WindowMode& mode_;
    SearchController& search_;
    SourcesController& sources_;
    DrivesController& drives_;
    StickPanel* panel_;
    QAction* switch_;
    bool on_ = false;
    CopyPlan plan_;                   // the files to copy, taken when turned on; no drive
    QList<RemovableDrive> known_;     // the drives of the last listing: a stick not among them is new
    std::vector<AutoStick*> sticks_;  // children, in the order plugged in
    int filled_ = 0;
    int failed_ = 0;
    QTimer progress_;
    bool recordSaid_ = false;
    QMessageBox* stopQuestion_ = nullptr;  // open until answered
    bool closeAfter_ = false;
};
