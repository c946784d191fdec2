#include "copy/destination.h"

#include <QString>
#include <QStringDecoder>
#include <expected>

#include "copy/targetnames.h"
#include "fs/filecopy.h"
#include "fs/staging.h"
#include "text/paths.h"

namespace {

// What a destination needs for the files not there yet, named as the writer names them: a
// file written once for several counts once.
qint64 BytesNeeded(const CopyPlan& plan, const Destination& destination) {
    SourceComparisons comparisons;
    TargetNames names(plan, plan.files, destination, QuestionsOnDisk(destination.kind), comparisons);
    qint64 needed = 0;
    for (size_t i = 0; i < plan.files.size(); ++i) {
        const FoundFile& file = plan.files[i];
        if (destination.kind == FileSystemKind::Fat32 && TooLargeForFat32(file.bytes)) continue;
        const TargetName named = names.Name(i);
        if (named.kind != TargetName::Kind::Write) continue;
        if (PathExists(JoinPath(named.target.folder, named.target.name))) continue;
        needed += file.bytes;
    }
    return needed;
}

}  // namespace

std::vector<Destination> DestinationsOf(const CopyPlan& plan) {
    std::vector<Destination> destinations;
    if (plan.toFolder) {
        Destination folder;
        folder.root = plan.folder.value_or(QByteArray());
        if (!folder.root.isEmpty()) folder.kind = FileSystemKindOf(folder.root, {});
        destinations.push_back(folder);
        return destinations;
    }
    for (const RemovableDrive& drive : plan.drives) {
        Destination destination{drive.letter, drive.mountPoint, drive, FileSystemKind::Posix};
        // The type as UDisks2 listed it with the drive: the checks never ask the bus.
        destination.kind = FileSystemKindOf(drive.mountPoint, drive.type.toUtf8());
        destinations.push_back(destination);
    }
    return destinations;
}

QByteArray NameOn(FileSystemKind kind, const QByteArray& name) {
    return kind == FileSystemKind::Posix ? name : SafeEntryName(name);
}

QByteArray NameKey(FileSystemKind kind, const QByteArray& name) {
    if (kind == FileSystemKind::Posix) return name;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(name);
    return decoder.hasError() ? name : text.toCaseFolded().toUtf8();
}

std::vector<Shortage> Shortages(const CopyPlan& plan, const std::vector<Destination>& destinations) {
    std::vector<Shortage> shortages;
    for (const Destination& destination : destinations) {
        if (destination.root.isEmpty()) continue;
        const std::expected<DriveSpace, int> space = QueryDriveSpace(destination.root);
        if (!space) continue;
        // An interrupted copy's temporaries are cleared before anything is written.
        const qint64 available = qint64(space->FreeBytes()) + AbandonedBytes(destination.root);
        // Room for every file: no need to look up which are there already.
        if (plan.totalBytes <= available) continue;
        const qint64 needed = BytesNeeded(plan, destination);
        if (needed > available) shortages.push_back({destination.letter, destination.root, needed, available});
    }
    return shortages;
}
