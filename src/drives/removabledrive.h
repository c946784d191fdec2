#pragma once
#include <sys/types.h>
#include <QChar>
#include <optional>

#include "drives/mountlook.h"
#include "drives/removablefilesystem.h"

// Removable drives as the system's UDisks2 service reports them, each given a drive letter
// (D to Z) the first time this run sees it, kept while it stays mounted: its file system as
// listed, its letter, and what a look at its mount point found then.
struct RemovableDrive : RemovableFilesystem {
    QChar letter;                     // 'D'..'Z'
    dev_t mountDevice = 0;            // the device mounted at mountPoint when last looked at; 0 when unknown
    bool responding = true;           // false: its file system did not answer the last look in time
    std::optional<DriveSpace> space;  // as last looked at; nullopt when it cannot be read

    bool operator==(const RemovableDrive&) const = default;
};
