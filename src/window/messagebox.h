#pragma once
#include <QString>
#include <functional>

class QMessageBox;
class QObject;
class QWidget;

// The program's message boxes: caption "Tarn", no icon, the text always as plain text, since it
// may hold names from a stick, labels or a service's words.
//
// ShowMessage waits for the OK in a loop of its own. Open* return at once with the box open
// and modal to its window, and run their answer slot once the box is closed: the way for a caller
// whose state may change while the box is open (a copy running beside it).

// One OK button.
void ShowMessage(QWidget* owner, const QString& text);
// The same box, not yet shown, for a caller to add to (details) before it opens it.
QMessageBox* MakeMessage(QWidget* owner, const QString& text);
// Opens box (made by one of these functions) modal to its window; `closed` runs with the box once
// it is closed, and the box is deleted after. Returns box. An answer slot runs only while its
// context lives: a controller gone with its window is not called back.
QMessageBox* OpenBox(QMessageBox* box, const QObject* context, std::function<void(QMessageBox*)> closed);
void OpenMessage(QWidget* owner, const QString& text, const QObject* context, std::function<void()> closed);

// 是(&Y) / 否(&N), 否 the default and the answer to Esc; whether 是 was chosen.
QMessageBox* OpenYesNo(QWidget* owner, const QString& text, const QObject* context,
                       std::function<void(bool yes)> answered);

// Before a copy, when drives are short of space or cannot hold a file: 跳过这些驱动器(&S) (write
// every other drive), 仍然复制(&Y) (write what fits) or 取消(&N) (write nothing; the default and
// the answer to Esc). A copy into one folder has nothing to skip to: only the last two. With
// chooseFolders the user also chooses how many files go into a folder on a drive, and both
// answers write what fits: 每255个分一个文件夹(&G) (Split) or 仍然放在一个文件夹(&Y) (OneFolder)
// in place of 仍然复制.
enum class SpaceAnswer { Skip, Anyway, Cancel, Split, OneFolder };
QMessageBox* OpenSpaceQuestion(QWidget* owner, const QString& text, bool drives, bool chooseFolders,
                               const QObject* context, std::function<void(SpaceAnswer)> answered);
