#pragma once
#include <QPoint>
#include <QStringList>

class CheckRowList;
class QWidget;

// What a menu showed while it was open.
struct MenuSeen {
    bool shown = false;
    QStringList entries;  // in order, a greyed one after "~"
    QStringList checked;  // the checkable entries that were checked
};

// Right-clicks widget at a point of it, as the mouse does, reads the menu that opens and presses
// key in it (Escape closes it; a key of a greyed entry leaves the menu, which is then closed).
MenuSeen ReadMenu(QWidget* widget, QPoint at, int key);
// Right-clicks widget at a point of it, as the mouse does, reads the menu that opens and presses
// key in it (Escape closes it; a key of a greyed entry leaves the menu, which is then closed).
// The entries in order, a greyed one after "~"; "no menu" when none opened.
QStringList UseMenu(QWidget* widget, QPoint at, int key);
// The same on a row list, at a point of its viewport.
QStringList UseMenu(CheckRowList* list, QPoint at, int key);
