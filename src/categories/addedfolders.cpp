#include "categories/addedfolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "categories/addedrecord.h"
#include "categories/categoryfolders.h"
#include "categories/folderlook.h"
#include "settings/programfolder.h"
#include "settings/settingslog.h"
#include "text/numberedname.h"
#include "text/paths.h"

namespace {
// Enough for any folder a user has: a name taken this often means something else is wrong.
constexpr int kMostNumbers = 10000;

// The name the user knows the folder by: the last part of the path chosen, or of where it leads
// when that part says nothing (".", "..").
QByteArray NameOf(const QByteArray& chosen, const QByteArray& canonical) {
    QByteArray trimmed = chosen;
    while (trimmed.size() > 1 && trimmed.endsWith('/')) trimmed.chop(1);
    const QByteArray name = FileNameOf(trimmed);
    return IsPlainEntryName(name) ? name : FileNameOf(canonical);
}

// The folder's own name first, then "name (n)": a folder's name has no extension to keep apart.
QByteArray Numbered(const QByteArray& name, int n) { return n == 1 ? name : NumberedName(name, n, {}); }

// Whether path lies inside folder; both canonical.
bool Inside(const QByteArray& path, const QByteArray& folder) {
    if (folder == "/") return path != "/";
    return path.startsWith(folder) && path.size() > folder.size() && path[folder.size()] == '/';
}

QByteArray CanonicalProgramFolder() {
    char* resolved = realpath(ProgramFolder().constData(), nullptr);
    if (!resolved) return ProgramFolder();
    QByteArray canonical(resolved);
    free(resolved);
    return canonical;
}

// Why the folder may not be a category beside those there: one folder listed twice, or one
// inside another, would have the search find the same files twice.
std::optional<AddFailure> Overlap(const FolderLook& look, int timeoutMs) {
    const QByteArray& path = look.canonical;
    const QByteArray program = CanonicalProgramFolder();
    if (path == program) return AddFailure{AddRefusal::ProgramFolder, 0, {}};
    const QList<Category> categories = LookAtCategories(timeoutMs);
    for (const Category& category : categories) {
        const QByteArray where = category.added ? category.folder : JoinPath(program, category.name);
        const bool same =
            where == path || (category.inode != 0 && category.device == look.device && category.inode == look.inode);
        if (same) return AddFailure{AddRefusal::AlreadyListed, 0, category.name};
    }
    if (Inside(path, program)) return AddFailure{AddRefusal::InsideProgram, 0, {}};
    if (Inside(program, path)) return AddFailure{AddRefusal::HoldsProgram, 0, {}};
    for (const Category& category : categories) {
        if (!category.added) continue;
        if (Inside(path, category.folder)) return AddFailure{AddRefusal::InsideCategory, 0, category.name};
        if (Inside(category.folder, path)) return AddFailure{AddRefusal::HoldsCategory, 0, category.name};
    }
    return std::nullopt;
}

std::unexpected<AddFailure> Refused(AddRefusal kind, int error, const char* why, const QByteArray& folder) {
    qCWarning(lcSettings) << "folder not added:" << why << folder << (error ? strerror(error) : "");
    return std::unexpected(AddFailure{kind, error, {}});
}

// Makes the link under the first free name; the folder's own name first.
std::expected<AddedFolder, AddFailure> Link(const QByteArray& target, const QByteArray& name) {
    const int program = open(ProgramFolder().constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (program < 0) return Refused(AddRefusal::NotMade, errno, "the program folder cannot be opened", target);
    int error = 0;
    for (int n = 1; n <= kMostNumbers; ++n) {
        const QByteArray candidate = Numbered(name, n);
        if (symlinkat(target.constData(), program, candidate.constData()) == 0) {
            close(program);
            return AddedFolder{candidate};
        }
        error = errno;
        if (error != EEXIST) break;
    }
    close(program);
    return Refused(AddRefusal::NotMade, error, "the link was refused", target);
}
}  // namespace

std::expected<AddedFolder, AddFailure> AddExistingFolder(const QByteArray& folder, int timeoutMs) {
    const FolderLook look = LookAtFolder(folder, timeoutMs);
    if (!look.answered) return Refused(AddRefusal::NotAnswering, 0, "does not answer", folder);
    if (look.error) return Refused(AddRefusal::NotAFolder, look.error, "cannot be read", folder);
    if (!look.folder) return Refused(AddRefusal::NotAFolder, ENOTDIR, "not a folder", folder);
    const QByteArray name = NameOf(folder, look.canonical);
    if (!IsPlainEntryName(name)) return Refused(AddRefusal::NoName, 0, "has no name", folder);
    if (const std::optional<AddFailure> overlap = Overlap(look, timeoutMs)) {
        qCInfo(lcSettings) << "folder not added:" << folder << "overlaps" << int(overlap->kind) << overlap->listedAs;
        return std::unexpected(*overlap);
    }
    std::expected<AddedFolder, AddFailure> added = Link(look.canonical, name);
    if (added) RecordFileSystem(added->name, look.fileSystem);
    return added;
}

bool IsAddedFolder(const QByteArray& name) {
    const std::optional<QByteArray> path = CategoryFolderPath(name);
    struct stat info {};
    return path && lstat(path->constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

QByteArray AddedFolderTarget(const QByteArray& name) {
    const std::optional<QByteArray> path = CategoryFolderPath(name);
    if (!path) return {};
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = readlink(path->constData(), target.data(), size_t(target.size()));
    return length < 0 ? QByteArray() : target.left(length);
}

// unlink never removes a folder, so a link swapped for a real folder meanwhile stays whole.
std::expected<void, RemoveFailure> RemoveAddedFolder(const QByteArray& name) {
    const std::optional<QByteArray> path = CategoryFolderPath(name);
    struct stat info {};
    if (!path || lstat(path->constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        qCWarning(lcSettings) << "not removed: not an added folder" << name;
        return std::unexpected(RemoveFailure{RemoveRefusal::NotAnAddedFolder, 0});
    }
    if (unlink(path->constData()) == 0) {
        ForgetFileSystem(name);
        return {};
    }
    const int error = errno;
    qCWarning(lcSettings) << "added folder not removed:" << name << strerror(error);
    return std::unexpected(RemoveFailure{RemoveRefusal::NotRemoved, error});
}
