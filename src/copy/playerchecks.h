#pragma once
#include <QByteArray>
#include <QChar>

#include <vector>

#include "copy/copyplan.h"
#include "copy/destination.h"

// What a car stereo would make of a copy onto a drive, found before a byte is written. Head
// units play the first files of a folder only (255 on many), read so many folders and no more,
// and leave out files of kinds they do not decode.

inline constexpr int kFilesPlayedPerFolder = 255;
inline constexpr int kFoldersRead = 999;

// A folder of a drive that the copy would leave holding more than kFilesPlayedPerFolder files.
struct CrowdedFolder {
    QChar letter;
    QByteArray root;
    QByteArray folder;  // below the root
    int files = 0;      // there after the copy, those there before included
};

// A group of folders (mp3, mp3-2, …) of a drive that the copy would take past kFoldersRead.
struct ManyFolders {
    QChar letter;
    QByteArray root;
    QByteArray folder;  // the group's first folder, below the root
    int folders = 0;
};

// While the plan's limit of files a folder is not chosen: the destination's folders the copy
// would crowd, in the order the plan first fills them. None for a category folder.
// files: the plan's files as they are written (see TargetNames).
std::vector<CrowdedFolder> CrowdedFolders(const CopyPlan& plan, const std::vector<FoundFile>& files,
                                          const Destination& destination);

// With a limit of files a folder: the destination's groups that would need more than
// kFoldersRead folders.
std::vector<ManyFolders> TooManyFolders(const CopyPlan& plan, const std::vector<FoundFile>& files,
                                        const Destination& destination);

// The extensions, lower case and in the order first met, of the files most head units do not
// play: flac, ape, m4a, aac, ogg, opus.
std::vector<QByteArray> UnplayedExtensions(const std::vector<FoundFile>& files);
