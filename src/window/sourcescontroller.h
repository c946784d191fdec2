#pragma once
#include <QList>
#include <QObject>

#include "search/searchroots.h"
#include "window/mainwindowlayout.h"
#include "window/windowmode.h"

class DrivesController;

// Where to search: the source kind chooses category folders or drives, and the source list shows them to tick until a
// search lists its files there. Keeps the ticked sources, each searched as itself; they stay
// the sources of the next search while the source list shows found files.
class SourcesController : public QObject {
    Q_OBJECT
  public:
    SourcesController(const MainWindowLayout& ui, WindowMode& mode, DrivesController& drives);

    // Shows the sources of the kind the source-kind options choose (category folders at start).
    void ShowChosen();
    // Shows the drives there now to choose again from, none ticked: one ticked was gone.
    void ShowDrivesAgain();
    // Whether the source list shows sources rather than found files; and whether they are drives.
    bool ShowsSources() const { return mode_.SourceListShows() == WindowMode::SourceList::Sources; }
    bool ShowsDrives() const;
    // The kind the source-kind options choose now, which decides what the sources name when searched.
    SourceKind Kind() const;
    // The sources ticked last: they stay while the source list shows the files found in them.
    const QList<SourceRoot>& Roots() const { return roots_; }

  private:
    void OnFmClick(int index);
    void RebuildRoots();

    const MainWindowLayout& ui_;
    WindowMode& mode_;
    DrivesController& drives_;
    int chosen_ = 0;  // the source-kind option last taken: 网络资源 is refused and goes back to it
    QList<SourceRoot> roots_;
};
