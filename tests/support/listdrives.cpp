#include "support/listdrives.h"

#include <optional>

#include "drives/udisks.h"

QList<RemovableDrive> RemovableDrives(DriveLetters& letters) {
    const std::optional<QList<RemovableFilesystem>> now = QueryRemovableFilesystems();
    return now ? LookedAt(letters.Give(*now)) : QList<RemovableDrive>();
}

QList<RemovableDrive> RemovableDrives() {
    DriveLetters letters;
    return RemovableDrives(letters);
}
