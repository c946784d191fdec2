#pragma once
#include <QString>

class QWidget;

// The program's message boxes: caption "Tarn", no icon, the text always as plain text, since it
// may hold names from a stick, labels or a service's words.

// One OK button.
void ShowMessage(QWidget* owner, const QString& text);

// 是(&Y) / 否(&N), 否 the default and the answer to Esc; whether 是 was chosen.
bool AskYesNo(QWidget* owner, const QString& text);

// Before a copy, when drives are short of space or cannot hold a file: 跳过这些驱动器(&S) (write
// every other drive), 仍然复制(&Y) (write what fits) or 取消(&N) (write nothing; the default and
// the answer to Esc). A copy into one folder has nothing to skip to: only the last two. With
// chooseFolders the user also chooses how many files go into a folder on a drive, and both
// answers write what fits: 每255个分一个文件夹(&G) (Split) or 仍然放在一个文件夹(&Y) (OneFolder)
// in place of 仍然复制.
enum class SpaceAnswer { Skip, Anyway, Cancel, Split, OneFolder };
SpaceAnswer AskSpace(QWidget* owner, const QString& text, bool drives = true, bool chooseFolders = false);
