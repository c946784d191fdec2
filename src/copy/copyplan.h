#pragma once
#include <QByteArray>

#include <optional>
#include <vector>

#include "drives/drives.h"
#include "search/foundfile.h"

// What one copy works from, taken when it starts: later ticks, searches or drive changes
// handled while it runs cannot change it.
struct CopyPlan {
    std::vector<FoundFile> files;  // the ticked found files, in list order
    qint64 totalBytes = 0;
    bool toFolder = false;
    std::optional<QByteArray> folder;    // the category folder; nullopt when no destination row is current
    std::vector<RemovableDrive> drives;  // the ticked drives, in list order, as they were listed
    bool verify = true;                  // each file read back from the device before it counts
    // Above 0: the songs a car stereo may refuse are written as MP3s of this bit rate (kbps),
    // converted through the cache in mp3Cache (empty: the user's, see Mp3Cache::DefaultFolder).
    int mp3Kbps = 0;
    QByteArray mp3Cache;
};

// A copy into one category folder (nullopt: none chosen, every file fails).
CopyPlan PlanFolderCopy(std::vector<FoundFile> files, std::optional<QByteArray> folder);
// A copy onto every one of the drives, each file into the folder named after its extension.
CopyPlan PlanDriveCopy(std::vector<FoundFile> files, std::vector<RemovableDrive> drives);
