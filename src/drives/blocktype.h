#pragma once
#include <QByteArray>
#include <QString>

// The file system type UDisks2 reports for a block object ("vfat", "exfat", ...); empty when
// it cannot be asked (the call never waits more than about a second).
QByteArray FileSystemTypeOf(const QString& blockObject);
