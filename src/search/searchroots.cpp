#include "search/searchroots.h"

#include "text/paths.h"
#include "settings/programfolder.h"

std::optional<QByteArray> RootFolder(SourceKind kind, const SourceRoot& root) {
    switch (kind) {
        case SourceKind::CategoryFolders:
            // One folder inside the program folder, never a path that climbs out of it.
            if (!IsPlainEntryName(root.name)) return std::nullopt;
            return JoinPath(ProgramFolder(), root.name);
        case SourceKind::RemovableDrives:
            if (!root.drive) return std::nullopt;
            return root.drive->mountPoint;
        case SourceKind::Nothing:
            break;
    }
    return std::nullopt;
}
