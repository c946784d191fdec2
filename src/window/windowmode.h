#pragma once
#include <QObject>
#include <QWidget>
#include <vector>

#include "window/mainwindowlayout.h"

// What the window is doing, and the one owner of which of its controls take input and of what
// the source list shows. Controllers ask it to change and set only their own captions; none
// enables or disables another's controls.
//
//   Idle ─search drives─► CheckingDrives ─checked─► Idle ─► Searching ─ended or stopped─► Idle
//   Idle ─search folders────────────────────────────────► Searching
//   Idle ─copy─► Copying (UDisks2 asked, checks, questions, writers, final message) ─► Idle
//   Idle ─automatic copy turned on─► AutoCopying ─turned off, every stick done─► Idle
//
// A mode is entered only from Idle, so that one never starts inside another: the control that
// would start it is held (below) while another runs.
class WindowMode : public QObject {
    Q_OBJECT
  public:
    enum class Mode {
        Idle,            // everything takes input
        CheckingDrives,  // the sticks to search are asked of UDisks2; the search button stops it
        Searching,       // the search button stops it; the sources and what acts on found rows wait
        Copying,         // the copy button stops it; nothing that could change the copy takes input
        AutoCopying,     // sticks plugged in are filled with the ticked files; the drive list stays
                         // to follow them (and its menu, to end it)
    };
    // What the source list shows: the sources to tick and search, or the files found in them.
    enum class SourceList { Sources, FoundFiles };

    explicit WindowMode(const MainWindowLayout& ui);

    Mode Current() const { return mode_; }
    bool Is(Mode mode) const { return mode_ == mode; }
    // From Idle into mode, holding its controls; false, and nothing changes, in any other mode.
    bool Enter(Mode mode);
    // Back to Idle from mode; nothing changes in any other mode.
    void Leave(Mode mode);

    SourceList SourceListShows() const { return sourceList_; }
    void SetSourceListShows(SourceList shows) { sourceList_ = shows; }

  private:
    // The controls that take no input in mode.
    std::vector<QWidget*> Held(Mode mode) const;
    void Apply();

    const MainWindowLayout& ui_;
    Mode mode_ = Mode::Idle;
    SourceList sourceList_ = SourceList::Sources;
};
