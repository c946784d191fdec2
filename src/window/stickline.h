#pragma once
#include <QWidget>

#include "drives/drives.h"
#include "window/checkrowmodel.h"

class QLabel;
class QProgressBar;
class QPushButton;

// One stick's line in the stick panel: its letter and label, a bar of its own and its percent,
// then its speed and time left while the copy onto it runs, and how it ended once it has, in
// full words, with 弹出 beside them.
class StickLine : public QWidget {
    Q_OBJECT
  public:
    StickLine(const RemovableDrive& drive, QWidget* parent = nullptr);
    const RemovableDrive& Drive() const { return drive_; }
    void Show(const StickStatus& status);
    // The eject asked from this line ended: how, in words.
    void Ejected(const QString& text, bool bad);

    QLabel* Letter = nullptr;
    QLabel* VolumeLabel = nullptr;
    QProgressBar* Bar = nullptr;
    QLabel* Percent = nullptr;
    QLabel* Detail = nullptr;  // speed and time left; then how it ended
    QPushButton* EjectButton = nullptr;

  signals:
    void EjectClicked(const RemovableDrive& drive);

  private:
    void SetBad(bool bad);

    RemovableDrive drive_;
};
