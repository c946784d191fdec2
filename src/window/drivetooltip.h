#pragma once
#include <QString>
#include <optional>

#include "drives/drives.h"

// What a drive row's tooltip says: label, vendor and model, size (and free space when it could be
// read, or that its file system did not answer), file system, mount point and device, one per line;
// then the lines of more (how a copy onto it went), if any.
QString DriveToolTip(const RemovableDrive& drive, const QString& more = {});
