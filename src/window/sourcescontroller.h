#pragma once
#include <QList>
#include <QObject>

#include "search/searchroots.h"
#include "window/faclayout.h"

class DrivesController;

// Where to search: fm chooses category folders or drives, and List1 shows them to tick until a
// search lists its files there. Keeps the ticked sources, each searched as itself; they stay
// the sources of the next search while List1 shows found files.
class SourcesController : public QObject {
    Q_OBJECT
  public:
    SourcesController(const FacLayout& ui, DrivesController& drives);

    // Shows the sources of the kind chosen in fm (category folders at start).
    void ShowChosen();
    // Shows the drives there now to choose again from, none ticked: one ticked was gone.
    void ShowDrivesAgain();
    // Whether List1 shows sources rather than found files; and whether they are drives.
    bool ShowsSources() const { return showsSources_; }
    bool ShowsDrives() const;
    // The kind chosen in fm now, which decides what the sources name when searched.
    SourceKind Kind() const;
    const QList<SourceRoot>& Roots() const { return roots_; }
    // List1 is about to show found files; the sources ticked last stay.
    void Leave() { showsSources_ = false; }

  private:
    void OnFmClick(int index);
    void RebuildRoots();

    const FacLayout& ui_;
    DrivesController& drives_;
    bool showsSources_ = false;
    int chosen_ = 0;  // the fm option last taken: 网络资源 is refused and goes back to it
    QList<SourceRoot> roots_;
};
