#pragma once
#include <QByteArray>

#include <optional>
#include <vector>

#include "drives/drives.h"
#include "search/foundfile.h"

// How files are laid out on a drive: each in the folder named after its extension, or each in
// the folder named after the folder it was found in (an album).
enum class DriveLayout { ByExtension, ByAlbum };

// A folder the search started from, and the name its own files' album folder takes.
struct SearchedRoot {
    QByteArray folder;
    QByteArray name;
};

// What one copy works from, taken when it starts: later ticks, searches or drive changes
// handled while it runs cannot change it.
struct CopyPlan {
    std::vector<FoundFile> files;  // the ticked found files, in list order
    qint64 totalBytes = 0;
    bool toFolder = false;
    std::optional<QByteArray> folder;    // the category folder; nullopt when no destination row is current
    std::vector<RemovableDrive> drives;  // the ticked drives, in list order, as they were listed
    bool verify = true;                  // each file read back from the device before it counts
    DriveLayout layout = DriveLayout::ByExtension;
    // At most this many files a folder on a drive, the rest going on in "mp3-2", "mp3-3"…; 0: one
    // folder. nullopt: not chosen yet, so one folder, and the checks say where that leaves many.
    std::optional<int> filesPerFolder;
    std::vector<SearchedRoot> roots;  // where the files were searched for, to name album folders
    // Above 0: the songs a car stereo may refuse are written as MP3s of this bit rate (kbps),
    // converted through the cache in mp3Cache (empty: the user's, see Mp3Cache::DefaultFolder).
    int mp3Kbps = 0;
    QByteArray mp3Cache;
    QByteArray recordFolder;  // where each drive's line of the copy record goes; empty: kept nowhere
};

// The plan's limit of files a folder on a drive; 0 when none.
inline int FilesPerFolder(const CopyPlan& plan) { return plan.filesPerFolder.value_or(0); }

// A copy into one category folder (nullopt: none chosen, every file fails).
CopyPlan PlanFolderCopy(std::vector<FoundFile> files, std::optional<QByteArray> folder);
// A copy onto every one of the drives, each file into the folder named after its extension.
CopyPlan PlanDriveCopy(std::vector<FoundFile> files, std::vector<RemovableDrive> drives);
