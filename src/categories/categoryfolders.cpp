#include "categories/categoryfolders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "settings/programfolder.h"
#include "text/naturalorder.h"
#include "text/paths.h"

namespace {
bool IsFolder(DIR* dir, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat info {};
    return fstatat(dirfd(dir), entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

bool IsDotOrDotDot(const QByteArray& name) { return name == "." || name == ".."; }

// The order a file manager shows them in, which is also the order the search takes them.
QList<QByteArray> Natural(const QList<QByteArray>& names) {
    std::vector<std::string_view> views;
    for (const QByteArray& name : names) views.emplace_back(name.constData(), size_t(name.size()));
    QList<QByteArray> ordered;
    for (uint32_t i : NaturalOrder().Order(views)) ordered.append(names[qsizetype(i)]);
    return ordered;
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

QList<QByteArray> ListCategoryFolders() {
    QList<QByteArray> names;
    DIR* dir = opendir(ProgramFolder().constData());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (IsDotOrDotDot(name) || !IsFolder(dir, *entry)) continue;
        names.append(name);
    }
    closedir(dir);
    return Natural(names);
}

std::optional<QByteArray> CategoryFolderPath(const QByteArray& name) {
    if (!IsPlainEntryName(name)) return std::nullopt;
    return JoinPath(ProgramFolder(), name);
}

std::optional<CategoryFailure> MakeCategoryFolder(const QByteArray& name) {
    if (const auto refusal = RefusalOfName(name)) return CategoryFailure{*refusal, 0};
    const std::optional<QByteArray> path = CategoryFolderPath(name);
    if (!path) return CategoryFailure{CategoryRefusal::HoldsSlash, 0};
    if (mkdir(path->constData(), 0777) == 0) return std::nullopt;
    const int error = errno;
    if (error == EEXIST) return CategoryFailure{CategoryRefusal::Exists, 0};
    if (error == ENAMETOOLONG) return CategoryFailure{CategoryRefusal::TooLong, 0};
    return CategoryFailure{CategoryRefusal::NotMade, error};
}
