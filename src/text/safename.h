#pragma once
#include <QByteArray>
#include <QtGlobal>

// Names as FAT, exFAT and NTFS sticks accept them. Linux allows characters in a name that
// those file systems refuse; such a name is written with each one replaced, so the file is
// copied instead of failing on every stick.

// The name with each of " * : < > ? \ | replaced by its full-width form, control characters
// by "_", and trailing spaces and dots dropped. A name already fine comes back unchanged;
// one that would be left empty becomes "_".
QByteArray SafeEntryName(const QByteArray& name);

// FAT32 holds files up to 4 GiB less one byte.
constexpr qint64 kFat32MaxBytes = (qint64(4) << 30) - 1;
inline bool TooLargeForFat32(qint64 bytes) { return bytes > kFat32MaxBytes; }
