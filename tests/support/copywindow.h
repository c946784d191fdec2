#pragma once
#include <QLabel>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

#include "support/windowfixture.h"
#include "window/checkrowlist.h"

// What the window says at the end of a copy.
extern const QString kAllCopied;
QString SomeFailed(int n);
// The width of the progress bar when full, in pixels: the progress strip's 10095 twips.
constexpr int kFullWidth = 673;

// Every width the progress bar is drawn at while the log lives, in order: looked at in the
// window as it stands after each time the bar is painted.
class BarLog : public QObject {
  public:
    explicit BarLog(const WindowControls& ui);
    // Every width seen, the one the bar stands at now last.
    const std::vector<int>& Seen();

  protected:
    bool eventFilter(QObject*, QEvent* event) override;

  private:
    void Look();
    QWidget* strip_;
    std::vector<int> widths;
};

// Every text the status line shows while the log lives, in order.
class StatusLog {
  public:
    explicit StatusLog(QLabel* line);
    QStringList texts;

  private:
    QTimer timer_;
};

// What the window looked like while the final message was open.
struct AtMessage {
    QStringList texts;
    QStringList details;  // each box's detailed text, "" where it has none
    int barWidth = -1;
    bool sourceListEnabled = true;
};

// Clicks the button of a message box with that text.
void ClickButton(QMessageBox* box, const QString& text);

// Clicks the copy button, waits for the copy's end, and hands each message box shown meanwhile
// (a question, the final message) to answer, which must close it.
void CopyAnswering(const WindowControls& ui, const std::function<void(QMessageBox*)>& answer);
// The same, closing each box with its first button; the texts shown, in order.
QStringList CopyClosingEach(const WindowControls& ui);

// The window on a program folder with the category folders "来源" (where the files to copy lie),
// "流行金曲" and "经典老歌", and the steps a user takes to copy.
class CopyWindow : public WindowFixture {
  protected:
    void SetUp() override;

    // A file in "来源"; its path.
    QByteArray Source(const QByteArray& rel, const QByteArray& content);
    // A stick the stand-in UDisks2 lists; its mount point.
    QByteArray AddStick(const char* name);
    static int RowStartingWith(CheckRowList* list, const QString& start);
    // Searches the "来源" folder and ticks every file found.
    void SearchAndTickAll();
    void TickFolder(const char* name);
    void TickStick(const QByteArray& mountPoint);
    QByteArray Folder(const char* name) const { return InProgram(name); }
    // Two sticks, a.mp3 and b.mp3 found and ticked, both sticks ticked; their mount points.
    std::pair<QByteArray, QByteArray> TwoSticksReady();

    // Runs the event loop until the copy has ended.
    void WaitForCopyEnd();
    // Clicks the copy button and closes each message with OK, noting the window's state as it
    // stood then.
    AtMessage Copy();
    void ExpectIdle();
    // The copy record's lines after its head (checked to be there once, with its byte-order
    // mark), each checked to begin with a time, which is cut off; in sorted order.
    QStringList RecordLines() const;

    std::vector<QString> blocks;
};
