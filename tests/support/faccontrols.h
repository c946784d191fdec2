#pragma once
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "window/checkrowlist.h"

// The window's controls as a user meets them, found by their object names ("List1", "fm(0)", ...).
// Tests read and drive the window through these, never through its internal state.
struct FacControls {
    explicit FacControls(QWidget* fac);

    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QList<QRadioButton*> fm;
    QList<QCheckBox*> So;  // every extension box, So(0) first
    QList<QRadioButton*> Outs;
    CheckRowList* List1 = nullptr;
    CheckRowList* List2 = nullptr;
    QPushButton* Find = nullptr;
    QPushButton* Sel = nullptr;
    QPushButton* Cop = nullptr;
    QPushButton* Copen = nullptr;
    QPushButton* Cmd = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Lmsg = nullptr;
    QWidget* Picture1 = nullptr;
    QWidget* Sh1 = nullptr;
};

// A left click on a row of a check-row list, as the mouse gives it.
void ClickRow(CheckRowList* list, int row);

// Whether List1 holds sources rather than found files, as the user learns it: a copy then asks
// for a search first. Nothing may be ticked in List2 when List1 holds found files and ticks.
bool ShowsSources(const FacControls& ui);

// The texts of every row of a list, in order.
QStringList RowTexts(const CheckRowList* list);

// The full path a found file's row shows at its end (after its last "|"), as native bytes.
QByteArray ShownPath(const CheckRowList* list, int row);

// How wide the progress bar is drawn inside Picture1, in pixels from its left edge: 1 when idle.
int ShownBarWidth(QWidget* picture);

// Runs the event loop until the copy has ended (Cop reads "复制(&C)" again), at most a minute.
void WaitForCopyEnd(const FacControls& ui);
