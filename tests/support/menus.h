#pragma once
#include <QPoint>
#include <QStringList>

class CheckRowList;
class QWidget;

// Right-clicks widget at a point of it, as the mouse does, reads the menu that opens and presses
// key in it (Escape closes it; a key of a greyed entry leaves the menu, which is then closed).
// The entries in order, a greyed one after "~"; "no menu" when none opened.
QStringList UseMenu(QWidget* widget, QPoint at, int key);
// The same on a row list, at a point of its viewport.
QStringList UseMenu(CheckRowList* list, QPoint at, int key);
