#pragma once
#include <functional>
#include <vector>

#include "copy/copyjob.h"
#include "copy/copyplan.h"
#include "window/messagebox.h"

class QObject;
class QWidget;

// The one question before a copy writes anything: drives short of space, files FAT32 cannot
// hold, and what car stereos would make of the copy, in one box.

// The layout Tarn.ini asks for, and where the files were searched for, into the plan.
void TakeDriveLayout(CopyPlan& plan, const std::vector<SearchedRoot>& roots);
// What every copy takes from Tarn.ini and the MP3 switch (verify, layout, conversion), and where
// its record goes: a copy started by the copy button and one started by a stick plugged in alike.
void TakeCopySettings(CopyPlan& plan, const std::vector<SearchedRoot>& roots);

// Whether the checks found anything to ask about.
bool AsksBeforeWriting(const CopyChecks& checks);

// The box, with 跳过这些驱动器(&S) when there are drives to skip. When folders would be crowded
// and no limit was chosen, the user chooses it: 每255个分一个文件夹(&G) or 仍然放在一个文件夹(&Y)
// (each also copies what fits); else 仍然复制(&Y). 取消(&N) is the default and the answer to Esc.
// The box opens modal to the window; `answered` runs once it is closed, while context lives.
void OpenBeforeWriting(QWidget* owner, const CopyChecks& checks, bool drives, const QObject* context,
                       std::function<void(SpaceAnswer)> answered);

// A limit of files a folder chosen in the answer is kept in Tarn.ini and taken by the copy.
void KeepFolderAnswer(CopyJob& job, SpaceAnswer answer);

// The roots of the drives the answer 跳过这些驱动器 leaves out.
std::vector<QByteArray> SkippedRoots(const CopyChecks& checks);
