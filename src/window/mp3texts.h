#pragma once
#include <QStringList>

#include "copy/copyreport.h"

// What the final message says of the MP3s: how many songs were written as MP3s, and which could
// not be converted. Empty for a copy that converted nothing.
QStringList Mp3EndLines(const CopyReport& report);
