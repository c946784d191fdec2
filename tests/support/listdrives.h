#pragma once
#include <QList>

#include "drives/drives.h"

// The removable drives mounted now, in letter order, their mount points looked at: what the
// window's drive watcher would list, asked of UDisks2 at once and waited for (about a second for
// the bus, as long again for the mount points). The letters are the run's, shared with the
// window. Empty when UDisks2 cannot be reached.
QList<RemovableDrive> RemovableDrives();
