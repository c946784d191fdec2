#pragma once
#include <QObject>

#include "window/mainwindowlayout.h"

class QPoint;
class SourcesController;

// The menu of the found files in the source list: a right click on a file (or the menu key on
// the keyboard's row) ticks or unticks every file of its folder, so that an album is picked in
// one command. The ticked total follows as it does for Shift ranges (CheckRowList::RowsTicked).
class FoundListMenu : public QObject {
    Q_OBJECT
  public:
    FoundListMenu(const MainWindowLayout& ui, const SourcesController& sources);

    // Ticks or unticks the files of row's folder, as the menu's commands do.
    void TickFolderOf(int row, bool ticked);

  private:
    void OnMenu(int row, const QPoint& at);

    const MainWindowLayout& ui_;
    const SourcesController& sources_;
};
