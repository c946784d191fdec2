#pragma once
#include <QList>

#include "drives/driveletters.h"
#include "drives/drives.h"

// The removable drives mounted now, in letter order, their mount points looked at: what a drive
// watcher would list, asked of UDisks2 at once and waited for (about a second for the bus, as long
// again for the mount points). Empty when UDisks2 cannot be reached.
//
// The letters are given by `letters`, which keeps them from one call to the next as a watcher
// does; a window's letters are its own watcher's, never these.
QList<RemovableDrive> RemovableDrives(DriveLetters& letters);
// The same with letters of their own, as a watcher started now would give them.
QList<RemovableDrive> RemovableDrives();
