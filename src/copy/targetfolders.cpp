/*
 * Works out which numbered folder each file's group fills on a destination. The constructor fixes
 * every file's group, and Look probes the disk lazily through filesIn, once per group, caching the
 * result in looked_. Callers ask Filling before placing a file and call Took after writing one, so
 * a folder that reaches the limit moves the next file into the following number.
 */
#include "copy/targetfolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <unordered_set>

#include "copy/albumfolders.h"
#include "text/numberedname.h"
#include "text/paths.h"

namespace {

// Each group's name held once, however many files share it.
std::vector<QByteArray> GroupsOf(const CopyPlan& plan, const std::vector<FoundFile>& files,
                                 const Destination& destination) {
    // Without a drive every group is empty, which means the category folder.
    if (!destination.drive) return std::vector<QByteArray>(files.size());
    if (plan.layout == DriveLayout::ByAlbum) return AlbumFolders(plan, destination.kind);
    std::unordered_set<QByteArray> names;
    std::vector<QByteArray> groups;
    groups.reserve(files.size());
    for (const FoundFile& file : files)
        groups.push_back(*names.insert(NameOn(destination.kind, ExtensionOf(FileNameOf(file.path)))).first);
    return groups;
}

}  // namespace

TargetFolders::TargetFolders(const CopyPlan& plan, const std::vector<FoundFile>& files, const Destination& destination,
                             std::function<int(const QByteArray& path)> filesIn)
    : destination_(destination),
      limit_(destination.drive ? FilesPerFolder(plan) : 0),
      filesIn_(std::move(filesIn)),
      groups_(GroupsOf(plan, files, destination)) {}

// The group's folders on the destination, up to the first missing one; the copy goes on in the
// last of them, or in the one after it when that is full.
TargetFolders::Group& TargetFolders::Look(const QByteArray& group) {
    // operator[] creates the entry on first use, so the disk is probed once per group.
    Group& found = looked_[group];
    if (found.looked) return found;
    found.looked = true;
    if (group.isEmpty()) {
        found.held = 1;  // the category folder itself
        return found;
    }
    // Probes folders 1, 2, … until one is missing. Example: mp3 holding 255 and mp3-2 holding 40
    // give held 2, number 2, files 40. Without a limit only folder 1 is probed.
    for (int number = 1;; ++number) {
        const int files = filesIn_(At(group, number, {}).folder);
        if (files < 0) break;
        found.held = found.number = number;
        found.files = files;
        if (limit_ == 0) break;
    }
    return found;
}

int TargetFolders::HeldBefore(const QByteArray& group) { return Look(group).held; }

int TargetFolders::Filling(const QByteArray& group) {
    Group& found = Look(group);
    // Moves one folder on when the current one is full. Example: limit 255 with 255 files gives
    // number 3 and files 0.
    if (limit_ > 0 && found.files >= limit_) {
        ++found.number;
        found.files = 0;
    }
    return found.number;
}

void TargetFolders::Took(const QByteArray& group) { ++Look(group).files; }

TargetPath TargetFolders::At(const QByteArray& group, int number, const QByteArray& name) const {
    if (group.isEmpty()) return {destination_.root, name, {}};
    const QByteArray below = NumberedFolderName(group, number);
    return {JoinPath(destination_.root, below), name, below};
}

int TargetFolders::FolderCount(const QByteArray& group) {
    const Group& found = Look(group);
    // A group with no folder held and nothing taken reports 0 rather than its default number 1.
    return found.held == 0 && found.files == 0 ? 0 : found.number;
}

int FilesInFolder(const QByteArray& path) {
    // O_NOFOLLOW makes a link fail and O_DIRECTORY makes a non-folder fail, so both give -1.
    const int fd = open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    DIR* folder = fdopendir(fd);
    if (!folder) {
        // fdopendir did not take the descriptor, so it is closed here; on success closedir closes
        // it.
        close(fd);
        return -1;
    }
    int files = 0;
    while (const dirent* entry = readdir(folder))
        if (entry->d_type != DT_DIR) ++files;
    closedir(folder);
    return files;
}
