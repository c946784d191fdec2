/*
 * Runs three checks on a planned copy before anything is written. CrowdedFolders and
 * TooManyFolders each build a TargetNames for the destination with disk-backed questions and a
 * fresh SourceComparisons, and tally the plan's groups. They then run a cheap upper-bound test
 * that counts every file as new, and name the files in full only when that bound passes a head
 * unit's limit. UnplayedExtensions only scans the files' extensions.
 */
#include "copy/playerchecks.h"

#include <QList>

#include <algorithm>
#include <unordered_map>

#include "copy/targetnames.h"
#include "fs/filecopy.h"
#include "text/paths.h"

namespace {

// The plan's groups at a destination in the order first met, with how many files each.
std::vector<std::pair<QByteArray, int>> GroupsIn(TargetNames& names, size_t files) {
    // Example: groups mp3, wma, mp3 give [(mp3, 2), (wma, 1)]. The map `at` holds each group's
    // index in the result, and emplace leaves an existing entry alone.
    std::vector<std::pair<QByteArray, int>> groups;
    std::unordered_map<QByteArray, size_t> at;
    for (size_t i = 0; i < files; ++i) {
        const QByteArray& group = names.Folders().GroupOf(i);
        const auto [place, added] = at.emplace(group, groups.size());
        if (added) groups.push_back({group, 0});
        ++groups[place->second].second;
    }
    return groups;
}

// Names every file the copy would write as the writer would; the files too large to write stay
// out, as they do there.
void NameAll(const std::vector<FoundFile>& files, const Destination& destination, TargetNames& names) {
    // Naming in plan order advances each group's filling folder, so FolderCount afterwards counts
    // the folders the written files open.
    for (size_t i = 0; i < files.size(); ++i)
        if (destination.kind != FileSystemKind::Fat32 || !TooLargeForFat32(files[i].bytes)) names.Name(i);
}

}  // namespace

std::vector<CrowdedFolder> CrowdedFolders(const CopyPlan& plan, const std::vector<FoundFile>& files,
                                          const Destination& destination) {
    // Returns nothing when the destination is no drive, when a limit of files per folder is
    // chosen, or when the root is empty.
    if (!destination.drive || plan.filesPerFolder || destination.root.isEmpty()) return {};
    SourceComparisons comparisons;
    TargetNames names(plan, files, destination, QuestionsOnDisk(destination.kind), comparisons);
    const auto groups = GroupsIn(names, files.size());
    const auto heldIn = [&](const QByteArray& group) {
        // Looks at the group's first folder only; max turns the -1 of a missing folder into 0.
        return std::max(0, FilesInFolder(names.Folders().At(group, 1, {}).folder));
    };
    // Only where every file might be new is it worth telling which are.
    const bool maybe = std::any_of(groups.begin(), groups.end(), [&](const auto& group) {
        // Example: 200 files held plus 60 planned gives 260, which is over 255, so the full naming
        // runs.
        return heldIn(group.first) + group.second > kFilesPlayedPerFolder;
    });
    if (!maybe) return {};
    std::unordered_map<QByteArray, int> written;
    for (size_t i = 0; i < files.size(); ++i) {
        if (destination.kind == FileSystemKind::Fat32 && TooLargeForFat32(files[i].bytes)) continue;
        // Only files to write add to a folder; Present and Duplicate files add nothing.
        if (names.Name(i).kind == TargetName::Kind::Write) ++written[names.Folders().GroupOf(i)];
    }
    std::vector<CrowdedFolder> crowded;
    for (const auto& [group, files] : groups) {
        // Example: 200 held plus 50 written gives 250, which is not crowded even if the bound
        // above passed.
        const int after = heldIn(group) + written[group];
        if (after > kFilesPlayedPerFolder) crowded.push_back({destination.letter, destination.root, group, after});
    }
    return crowded;
}

std::vector<ManyFolders> TooManyFolders(const CopyPlan& plan, const std::vector<FoundFile>& files,
                                        const Destination& destination) {
    const int limit = FilesPerFolder(plan);
    // A limit of 0 means no limit is chosen.
    if (!destination.drive || limit == 0 || destination.root.isEmpty()) return {};
    SourceComparisons comparisons;
    TargetNames names(plan, files, destination, QuestionsOnDisk(destination.kind), comparisons);
    const auto groups = GroupsIn(names, files.size());
    const bool maybe = std::any_of(groups.begin(), groups.end(), [&](const auto& group) {
        // Folders held plus new folders rounded up. Example: 998 held and 250 files at limit 100
        // gives 998 + 3 = 1001, over 999.
        return names.Folders().HeldBefore(group.first) + (group.second + limit - 1) / limit > kFoldersRead;
    });
    if (!maybe) return {};
    NameAll(files, destination, names);
    std::vector<ManyFolders> many;
    for (const auto& [group, files] : groups)
        if (const int folders = names.Folders().FolderCount(group); folders > kFoldersRead)
            many.push_back({destination.letter, destination.root, group, folders});
    return many;
}

std::vector<QByteArray> UnplayedExtensions(const std::vector<FoundFile>& files) {
    // Compared after lowering, so "FLAC" matches too.
    static const QList<QByteArray> kUnplayed{"flac", "ape", "m4a", "aac", "ogg", "opus"};
    std::vector<QByteArray> found;
    for (const FoundFile& file : files) {
        const QByteArray extension = ExtensionOf(FileNameOf(file.path)).toLower();
        // The linear search keeps each extension once, in first-met order.
        if (kUnplayed.contains(extension) && std::find(found.begin(), found.end(), extension) == found.end())
            found.push_back(extension);
    }
    return found;
}
