#include "categories/categoryfolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

#include "categories/addedrecord.h"
#include "categories/folderlook.h"
#include "settings/programfolder.h"
#include "text/naturalorder.h"
#include "text/paths.h"

namespace {
bool IsDotOrDotDot(const QByteArray& name) { return name == "." || name == ".."; }

// The order a file manager shows them in, which is also the order the search takes them.
QList<Category> Natural(const QList<Category>& categories) {
    std::vector<std::string_view> views;
    for (const Category& c : categories) views.emplace_back(c.name.constData(), size_t(c.name.size()));
    QList<Category> ordered;
    for (uint32_t i : NaturalOrder().Order(views)) ordered.append(categories[qsizetype(i)]);
    return ordered;
}

QByteArray LinkTarget(int folder, const char* name) {
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = readlinkat(folder, name, target.data(), size_t(target.size()));
    if (length <= 0) return {};
    target.truncate(length);
    return target.startsWith('/') ? target : JoinPath(ProgramFolder(), target);
}

// The entries of the program folder that may be categories: its own sub-folders, and links with
// where they lead. Only the program folder itself is read here, never what a link leads to.
QList<Category> Entries() {
    QList<Category> entries;
    DIR* dir = opendir(ProgramFolder().constData());
    if (!dir) return entries;
    while (const dirent* entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (IsDotOrDotDot(name)) continue;
        unsigned char type = entry->d_type;
        struct stat info {};
        if (type == DT_UNKNOWN && fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
            type = IFTODT(info.st_mode);
        if (type == DT_DIR) entries.append({name, JoinPath(ProgramFolder(), name)});
        if (type != DT_LNK) continue;
        Category link{name, LinkTarget(dirfd(dir), entry->d_name), true};
        if (!link.folder.isEmpty()) entries.append(link);
    }
    closedir(dir);
    return entries;
}

// An added folder is what it was taken in as while it is on the same file system. One Tarn
// has no word of is taken to be so now.
std::optional<Category> Judged(Category link, const FolderLook& look) {
    if (!look.answered) {
        link.state = CategoryState::NotAnswering;
        return link;
    }
    const std::optional<QByteArray> recorded = RecordedFileSystem(link.name);
    if (!look.folder) {
        if (!recorded) return std::nullopt;  // a link to nothing Tarn took in is no category
        link.state = CategoryState::Elsewhere;
        return link;
    }
    link.device = look.device;
    link.inode = look.inode;
    if (!recorded) RecordFileSystem(link.name, look.fileSystem);
    link.state = !recorded || *recorded == look.fileSystem ? CategoryState::Ready : CategoryState::Elsewhere;
    return link;
}

// A name the user could not tell from no name at all in a list.
bool IsBlank(const QByteArray& name) {
    for (const char c : name)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
    return true;
}

std::optional<CategoryRefusal> RefusalOfName(const QByteArray& name) {
    if (IsBlank(name)) return CategoryRefusal::Blank;
    if (IsDotOrDotDot(name)) return CategoryRefusal::DotName;
    if (name.contains('/') || name.contains('\0')) return CategoryRefusal::HoldsSlash;
    if (name.size() > kMaxCategoryNameBytes) return CategoryRefusal::TooLong;
    return std::nullopt;
}
}  // namespace

QList<Category> LookAtCategories(int timeoutMs) {
    const QList<Category> entries = Entries();
    QList<QByteArray> targets;
    for (const Category& entry : entries)
        if (entry.added) targets.append(entry.folder);
    const QList<FolderLook> looks = LookAtFolders(targets, timeoutMs);
    QList<Category> categories;
    qsizetype looked = 0;
    for (const Category& entry : entries) {
        if (!entry.added) {
            categories.append(entry);
            continue;
        }
        if (const std::optional<Category> judged = Judged(entry, looks[looked++])) categories.append(*judged);
    }
    return Natural(categories);
}

std::optional<QByteArray> CategoryFolderPath(const QByteArray& name) {
    if (!IsPlainEntryName(name)) return std::nullopt;
    return JoinPath(ProgramFolder(), name);
}

std::optional<QByteArray> WhereCategoryIs(const QByteArray& name) {
    const std::optional<QByteArray> path = CategoryFolderPath(name);
    if (!path) return std::nullopt;
    const int program = open(ProgramFolder().constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (program < 0) return path;
    struct stat info {};
    QByteArray target;
    if (fstatat(program, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        target = LinkTarget(program, name.constData());
    close(program);
    return target.isEmpty() ? path : target;
}

std::expected<void, CategoryFailure> MakeCategoryFolder(const QByteArray& name) {
    const auto refused = [](CategoryRefusal kind, int error) { return std::unexpected(CategoryFailure{kind, error}); };
    if (const auto refusal = RefusalOfName(name)) return refused(*refusal, 0);
    const std::optional<QByteArray> path = CategoryFolderPath(name);
    if (!path) return refused(CategoryRefusal::HoldsSlash, 0);
    if (mkdir(path->constData(), 0777) == 0) return {};
    const int error = errno;
    if (error == EEXIST) return refused(CategoryRefusal::Exists, 0);
    if (error == ENAMETOOLONG) return refused(CategoryRefusal::TooLong, 0);
    return refused(CategoryRefusal::NotMade, error);
}
