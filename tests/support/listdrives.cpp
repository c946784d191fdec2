#include "support/listdrives.h"

#include <optional>

#include "drives/udisks.h"

QList<RemovableDrive> RemovableDrives() {
    const std::optional<QList<RemovableFilesystem>> now = QueryRemovableFilesystems();
    return now ? LookedAt(LetteredDrives(*now)) : QList<RemovableDrive>();
}
