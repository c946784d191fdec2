#pragma once
#include <QString>
#include <QStringList>

#include <vector>

#include "copy/copyjob.h"
#include "copy/copyreport.h"

// What the user is told of car stereos before and after a copy onto drives.

// The lines the question before writing adds for car stereos: folders that would hold more files
// than many play, groups of more folders than they read, kinds of files most do not play.
QStringList PlayerLines(const CopyChecks& checks);

// The folders a drive's copied files went into: "文件夹：mp3（255）、mp3-2（255）、mp3-3（90）".
QString FoldersFilledText(const std::vector<FolderFilled>& folders);
