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

// The window's controls as the layout places them, named for their role; each carries its object
// name from window/objectnames.h. The window builds them; its controllers each act on their own
// share.
struct MainWindowLayout {
    QWidget* window = nullptr;
    QGroupBox* sourceFrame = nullptr;
    QGroupBox* extensionFrame = nullptr;
    QGroupBox* destinationFrame = nullptr;
    QList<QRadioButton*> sourceKind;  // category folders, drives, network
    QList<QCheckBox*> extensionBoxes;
    QList<QRadioButton*> destinationKind;  // drives, category folders
    // What a copy takes from: the sources to search, then the files found in them.
    CheckRowList* sourceList = nullptr;
    CheckRowList* destinationList = nullptr;
    QPushButton* searchButton = nullptr;
    QPushButton* selectAllButton = nullptr;
    QPushButton* copyButton = nullptr;
    QPushButton* openButton = nullptr;
    QPushButton* formatOrNewButton = nullptr;
    QLabel* instructions = nullptr;
    QLabel* statusLine = nullptr;
    QWidget* progressStrip = nullptr;
    ProgressBar* progressBar = nullptr;
};
