/*
 * Builds numbered names for taken entries, cutting the stem back to whole UTF-8 characters so that
 * stem plus suffix fits the 255-byte limit.
 */
#include "text/numberedname.h"

#include <algorithm>

namespace {

// Cut to at most `bytes`, never inside a UTF-8 character.
QByteArray CutUtf8(const QByteArray& text, qsizetype bytes) {
    if (text.size() <= bytes) return text;
    qsizetype end = std::max<qsizetype>(bytes, 0);
    while (end > 0 && (uchar(text[end]) & 0xC0) == 0x80) --end;
    return text.left(end);
}

}  // namespace

QByteArray NumberedName(const QByteArray& stem, int number, const QByteArray& extension) {
    const QByteArray suffix = " (" + QByteArray::number(number) + ")" + extension;
    return CutUtf8(stem, kEntryNameMaxBytes - suffix.size()) + suffix;
}

QByteArray NumberedFolderName(const QByteArray& name, int number) {
    if (number <= 1) return name;
    const QByteArray suffix = "-" + QByteArray::number(number);
    return CutUtf8(name, kEntryNameMaxBytes - suffix.size()) + suffix;
}
