#pragma once
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "window/checkrowlist.h"
#include "window/mainwindowlayout.h"
#include "window/progressbar.h"

// The window's controls as a user meets them, found by their object names (window/objectnames.h),
// with the window's own roles (MainWindowLayout). Tests read and drive the window through these,
// never through its internal state.
struct WindowControls : MainWindowLayout {
    explicit WindowControls(QWidget* window);
};

// A left click on a row of a check-row list, as the mouse gives it.
void ClickRow(CheckRowList* list, int row);

// Whether the source list holds sources rather than found files, as the user learns it: a copy
// then asks for a search first. Nothing may be ticked in the destination list when the source
// list holds found files and ticks.
bool ShowsSources(const WindowControls& ui);

// The text a found file's row is drawn with in the list as it stands ("name|size|folder").
QString DrawnRowText(const CheckRowList* list, int row);

// The texts of every row of a list, in order.
QStringList RowTexts(const CheckRowList* list);

// The row of a list that stands for the drive mounted at mountPoint, as the window listed it
// (under the letter its own watcher gave); -1 when no row does.
int DriveRowAt(const CheckRowList* list, const QByteArray& mountPoint);

// The full path a found file's row shows at its end (after its last "|"), as native bytes.
QByteArray ShownPath(const CheckRowList* list, int row);

// How wide the progress bar is drawn inside its strip, in pixels from its left edge: 1 when idle.
int ShownBarWidth(QWidget* strip);

// Runs the event loop until the copy has ended (the copy button reads "复制(&C)" again), at most
// a minute.
void WaitForCopyEnd(const WindowControls& ui);
