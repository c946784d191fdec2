#include "categories/categoryfolders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string_view>
#include <vector>

#include "text/naturalorder.h"
#include "settings/programfolder.h"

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
