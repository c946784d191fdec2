/*
 * Asks UDisks2 for the removable file systems, names them by letter and looks at them; a bus error
 * gives an empty list.
 */
#include "support/listdrives.h"

#include <expected>

#include "drives/udisks.h"

QList<RemovableDrive> RemovableDrives(DriveLetters& letters) {
    const std::expected<QList<RemovableFilesystem>, BusError> now = QueryRemovableFilesystems();
    return now ? LookedAt(letters.Give(*now)) : QList<RemovableDrive>();
}

QList<RemovableDrive> RemovableDrives() {
    DriveLetters letters;
    return RemovableDrives(letters);
}
