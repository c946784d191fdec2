#pragma once
#include <QString>

#include <vector>

#include "copy/copyjob.h"
#include "copy/copyreport.h"
#include "copy/destination.h"

// What the user is told about a copy: its reasons, its report and its questions.

// The reason a file was not written, as the user reads it; with its target, a name the file
// system refused says which character, where it can tell.
QString FailureText(const Failure& failure);
QString FailureText(const Failure& failure, const QByteArray& target);

// The box's question when destinations are short of space.
QString ShortageText(const std::vector<Shortage>& shortages);
// The same, naming also each file of 4 GiB or more bound for a FAT32 drive.
QString SpaceQuestionText(const std::vector<Shortage>& shortages, const std::vector<TooLargeFile>& tooLarge);

// The lines of that question above its last, "是否仍然复制？".
QStringList SpaceLines(const std::vector<Shortage>& shortages, const std::vector<TooLargeFile>& tooLarge);

// The final message.
QString CopyEndText(const CopyReport& report);

// Per destination, each file not written with its target and reason, each written under
// another name and why, each written once for another of the same name and bytes, and the
// files already there. Empty when there is nothing to tell.
QStringList ReportLines(const CopyReport& report);
