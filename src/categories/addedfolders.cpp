#include "categories/addedfolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "categories/categoryfolders.h"
#include "settings/programfolder.h"
#include "settings/settingslog.h"
#include "text/paths.h"

namespace {
// Enough for any folder a user has: a name taken this often means something else is wrong.
constexpr int kMostNumbers = 10000;

struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

std::optional<FolderId> IdOf(const QByteArray& path) {
    struct stat info {};
    if (stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return FolderId{info.st_dev, info.st_ino};
}

// Where path leads, with no link or "." left in it; empty with error set when it cannot be told.
QByteArray Canonical(const QByteArray& path, int& error) {
    char* resolved = realpath(path.constData(), nullptr);
    if (!resolved) {
        error = errno;
        return {};
    }
    QByteArray canonical(resolved);
    free(resolved);
    return canonical;
}

// The name the user knows the folder by: the last part of the path chosen, or of where it leads
// when that part says nothing (".", "..").
QByteArray NameOf(const QByteArray& chosen, const QByteArray& canonical) {
    QByteArray trimmed = chosen;
    while (trimmed.size() > 1 && trimmed.endsWith('/')) trimmed.chop(1);
    const QByteArray name = FileNameOf(trimmed);
    return IsPlainEntryName(name) ? name : FileNameOf(canonical);
}

// name with " (n)" after it, the name cut short (never inside a character) so that the whole
// stays one entry name a file system takes.
QByteArray Numbered(const QByteArray& name, int n) {
    if (n == 1) return name;
    const QByteArray suffix = " (" + QByteArray::number(n) + ')';
    qsizetype keep = std::min(name.size(), qsizetype(kMaxCategoryNameBytes) - suffix.size());
    while (keep > 0 && keep < name.size() && (uchar(name[keep]) & 0xC0) == 0x80) --keep;
    return name.left(keep) + suffix;
}

std::optional<QByteArray> ListedAs(const FolderId& id) {
    for (const QByteArray& name : ListCategoryFolders()) {
        const std::optional<QByteArray> path = CategoryFolderPath(name);
        if (path && IdOf(*path) == id) return name;
    }
    return std::nullopt;
}

std::variant<AddedFolder, AddFailure> Refused(AddRefusal kind, int error, const char* why, const QByteArray& folder) {
    qCWarning(lcSettings) << "folder not added:" << why << folder << (error ? strerror(error) : "");
    return AddFailure{kind, error, {}};
}

// Makes the link under the first free name; the folder's own name first.
std::variant<AddedFolder, AddFailure> Link(const QByteArray& target, const QByteArray& name) {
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

std::variant<AddedFolder, AddFailure> AddExistingFolder(const QByteArray& folder) {
    struct stat info {};
    if (stat(folder.constData(), &info) != 0) return Refused(AddRefusal::NotAFolder, errno, "cannot be read", folder);
    if (!S_ISDIR(info.st_mode)) return Refused(AddRefusal::NotAFolder, ENOTDIR, "not a folder", folder);
    int error = 0;
    const QByteArray target = Canonical(folder, error);
    if (target.isEmpty()) return Refused(AddRefusal::NotAFolder, error, "cannot be resolved", folder);
    const QByteArray name = NameOf(folder, target);
    if (!IsPlainEntryName(name)) return Refused(AddRefusal::NoName, 0, "has no name", folder);
    const FolderId id{info.st_dev, info.st_ino};
    if (IdOf(ProgramFolder()) == id) return Refused(AddRefusal::ProgramFolder, 0, "is the program folder", folder);
    if (const std::optional<QByteArray> listed = ListedAs(id)) {
        qCInfo(lcSettings) << "folder not added: listed already as" << *listed;
        return AddFailure{AddRefusal::AlreadyListed, 0, *listed};
    }
    return Link(target, name);
}

bool IsAddedFolder(const QByteArray& name) {
    const std::optional<QByteArray> path = CategoryFolderPath(name);
    struct stat info {};
    return path && lstat(path->constData(), &info) == 0 && S_ISLNK(info.st_mode) && IdOf(*path);
}

QByteArray AddedFolderTarget(const QByteArray& name) {
    const std::optional<QByteArray> path = CategoryFolderPath(name);
    if (!path) return {};
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = readlink(path->constData(), target.data(), size_t(target.size()));
    return length < 0 ? QByteArray() : target.left(length);
}

// unlink never removes a folder, so a link swapped for a real folder meanwhile stays whole.
std::optional<RemoveFailure> RemoveAddedFolder(const QByteArray& name) {
    const std::optional<QByteArray> path = CategoryFolderPath(name);
    struct stat info {};
    if (!path || lstat(path->constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        qCWarning(lcSettings) << "not removed: not an added folder" << name;
        return RemoveFailure{RemoveRefusal::NotAnAddedFolder, 0};
    }
    if (unlink(path->constData()) == 0) return std::nullopt;
    const int error = errno;
    qCWarning(lcSettings) << "added folder not removed:" << name << strerror(error);
    return RemoveFailure{RemoveRefusal::NotRemoved, error};
}
