#include "search/searchroots.h"

#include "platform/drives.h"
#include "platform/programfolder.h"

namespace {
std::optional<QByteArray> DriveFolder(const QByteArray& root) {
    if (root.size() != 2 || root[1] != ':') return std::nullopt;
    return DriveRoot(QChar::fromLatin1(root[0]));
}
}  // namespace

QByteArray SourceRootOf(const CheckRowModel& rows, int i, SourceKind kind) {
    if (kind == SourceKind::RemovableDrives) return rows.Text(i).left(2).toUtf8();
    const CheckRow& row = rows.Row(i);
    if (!row.found && !row.native.isEmpty()) return row.native;
    return rows.Text(i).toUtf8();
}

QList<QByteArray> TickedSourceRoots(const CheckRowModel& rows, SourceKind kind) {
    QList<QByteArray> roots;
    for (int i = 0; i < rows.Count(); ++i)
        if (rows.Ticked(i)) roots.append(SourceRootOf(rows, i, kind));
    return roots;
}

std::optional<QByteArray> RootFolder(SourceKind kind, const QByteArray& root) {
    switch (kind) {
        case SourceKind::CategoryFolders:
            // One folder inside the program folder, never a path that climbs out of it.
            if (!IsPlainEntryName(root)) return std::nullopt;
            return JoinPath(ProgramFolder(), root);
        case SourceKind::RemovableDrives:
            return DriveFolder(root);
        case SourceKind::Nothing:
            break;
    }
    return std::nullopt;
}
