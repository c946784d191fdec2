#pragma once
#include <QByteArray>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

// A virtual X display (Xvfb) that a test drives from outside as a person would:
// xdotool for mouse and keys, ImageMagick's import for screenshots.
class XSession {
  public:
    XSession();  // starts Xvfb on a free display; throws when it cannot
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    QString Display() const { return display_; }
    // Runs an X client on this display and returns its standard output ("" on failure).
    QString Run(const QString& program, const QStringList& args) const;
    // Windows whose name is exactly title, in stacking order, as X window ids.
    QStringList WindowsNamed(const QString& title) const;
    // Top-left corner and size of a window on the screen.
    QRect Geometry(const QString& window) const;
    void Click(QPoint onScreen) const;
    void Key(const QString& keys, const QString& window = {}) const;
    // Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW).
    void Close(const QString& window) const;
    void Screenshot(const QString& pngPath) const;

  private:
    bool Start(int number);  // true once Xvfb serves display :number
    void Stop();

    QProcess server_;
    QString display_;
};
