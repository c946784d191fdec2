#pragma once
#include <QList>

class CheckRowList;
class ProgressBar;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

// The window's controls as the layout places them, each with its layout name as object name
// ("List1", "fm(0)", ...). The window builds them; its controllers each act on their own share.
struct FacLayout {
    QWidget* window = nullptr;
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QList<QRadioButton*> fm;
    QList<QCheckBox*> So;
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
    ProgressBar* Sh1 = nullptr;
};
