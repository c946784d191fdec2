#pragma once
#include <QByteArray>

// The most bytes an entry name may have on the file systems Tarn writes to.
inline constexpr qsizetype kEntryNameMaxBytes = 255;

// A taken name numbered: stem + " (n)" + extension. The stem is cut short, a whole UTF-8
// character at a time, so that the name stays within kEntryNameMaxBytes.
QByteArray NumberedName(const QByteArray& stem, int number, const QByteArray& extension);

// A folder that goes on where another of that name is full: name + "-" + n ("mp3-2"); the first
// (number 1) is the name itself. Cut short as NumberedName is.
QByteArray NumberedFolderName(const QByteArray& name, int number);
