#pragma once
#include <QList>
#include <optional>

#include "drives/drives.h"

// A removable drive as a place to search or copy to, with its space as read when listed.
struct DriveLocation {
    RemovableDrive drive;
    std::optional<DriveSpace> space;  // nullopt when the space cannot be read (a reader without a card)
};

// Every removable drive mounted now, in letter order; no drives (or no UDisks2 to ask) gives none.
QList<DriveLocation> ListRemovableDrives();
