#pragma once
#include <QByteArray>

// The most bytes an entry name may have on the file systems Tarn writes to.
inline constexpr qsizetype kEntryNameMaxBytes = 255;

// A taken name numbered: stem + " (n)" + extension. The stem is cut short, a whole UTF-8
// character at a time, so that the name stays within kEntryNameMaxBytes.
QByteArray NumberedName(const QByteArray& stem, int number, const QByteArray& extension);
