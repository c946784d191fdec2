#pragma once
#include <QObject>
#include <QString>

#include <functional>

#include "window/mainwindowlayout.h"

class QAction;

// The switch that has a copy write the songs a car stereo may refuse as MP3s: a checkable entry
// of the destination list's menu, kept in Tarn.ini. While it is on, the copy button's tooltip
// says so, and so does the status line before a copy (Mp3NoteText).
class Mp3Switch : public QObject {
    Q_OBJECT
  public:
    // changed: the status line's text is to be made again.
    Mp3Switch(const MainWindowLayout& ui, std::function<void()> changed);

  private:
    void OnToggled(bool on);
    void ShowTip(bool on);

    const MainWindowLayout& ui_;
    QAction* action_;
    std::function<void()> changed_;
};

// What a copy will convert, as the status line adds it; empty while the switch is off.
QString Mp3NoteText();
