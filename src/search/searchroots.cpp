/*
 * Maps a ticked source root to the folder it stands for under the chosen source kind: the
 * category's location as WhereCategoryIs gives it, or the mount point of the root's drive;
 * otherwise nullopt.
 */
#include "search/searchroots.h"

#include "categories/categoryfolders.h"

std::optional<QByteArray> RootFolder(SourceKind kind, const SourceRoot& root) {
    switch (kind) {
        case SourceKind::CategoryFolders:
            return WhereCategoryIs(root.name);
        case SourceKind::RemovableDrives:
            if (!root.drive) return std::nullopt;
            return root.drive->mountPoint;
        case SourceKind::Nothing:
            break;
    }
    return std::nullopt;
}
