#include "copy/albumfolders.h"

#include <unordered_map>

#include "copy/destination.h"
#include "text/numberedname.h"
#include "text/paths.h"

namespace {

QByteArray WithoutTrailingSlash(QByteArray folder) {
    while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
    return folder;
}

// The album a folder of files stands for: its own name, or the root's where it is one.
QByteArray AlbumOf(const QByteArray& folder, const std::vector<SearchedRoot>& roots) {
    for (const SearchedRoot& root : roots)
        if (WithoutTrailingSlash(root.folder) == folder && IsPlainEntryName(root.name)) return root.name;
    const QByteArray own = FileNameOf(folder);
    return IsPlainEntryName(own) ? own : QByteArrayLiteral("_");
}

}  // namespace

std::vector<QByteArray> AlbumFolders(const CopyPlan& plan, FileSystemKind kind) {
    std::unordered_map<QByteArray, QByteArray> byFolder;  // a source folder, to its album folder
    std::unordered_map<QByteArray, int> taken;            // an album name's key, to how many took it
    std::vector<QByteArray> albums;
    albums.reserve(plan.files.size());
    for (const FoundFile& file : plan.files) {
        const QByteArray folder = SplitPath(file.path).first;
        auto known = byFolder.find(folder);
        if (known == byFolder.end()) {
            const QByteArray album = NameOn(kind, AlbumOf(folder, plan.roots));
            QByteArray name = album;
            // A numbered name may itself be some other folder's own: it is taken in turn.
            for (int count = ++taken[NameKey(kind, album)]; count > 1; count = ++taken[NameKey(kind, album)]) {
                name = NumberedName(album, count, {});
                if (taken.emplace(NameKey(kind, name), 1).second) break;
            }
            known = byFolder.emplace(folder, name).first;
        }
        albums.push_back(known->second);
    }
    return albums;
}
