#include "copy/copyplan.h"

#include "platform/drives.h"
#include "platform/filecopy.h"
#include "platform/programfolder.h"
#include "window/checkrowmodel.h"

namespace {

std::vector<CopyFile> TickedFiles(const CheckRowModel& found) {
    std::vector<CopyFile> files;
    files.reserve(size_t(found.TickedCount()));
    for (int i = 0; i < found.Count(); ++i) {
        const CheckRow& row = found.Row(i);
        if (row.ticked) files.push_back({row.native, row.bytes});
    }
    return files;
}

// A drive row's text begins with its letter ("E:\(3.52G / 7.45G)").
CopyDrive ResolveDrive(const CheckRow& row) {
    CopyDrive drive;
    drive.letter = row.text.isEmpty() ? QChar() : row.text.front();
    const std::optional<QByteArray> root = DriveRoot(drive.letter);
    const std::optional<dev_t> device = root ? DeviceOf(*root) : std::nullopt;
    if (device) {
        drive.root = root;
        drive.device = *device;
    }
    return drive;
}

}  // namespace

CopyPlan TakeCopyPlan(const CheckRowModel& found, bool toFolder, const CheckRowModel& destinations,
                      int currentDestination) {
    CopyPlan plan;
    plan.files = TickedFiles(found);
    for (const CopyFile& file : plan.files) plan.totalBytes += file.bytes;
    plan.toFolder = toFolder;
    if (toFolder) {
        if (currentDestination >= 0 && currentDestination < destinations.Count())
            plan.folder = JoinPath(ProgramFolder(), destinations.Row(currentDestination).native);
        return plan;
    }
    for (int i = 0; i < destinations.Count(); ++i)
        if (destinations.Ticked(i)) plan.drives.push_back(ResolveDrive(destinations.Row(i)));
    return plan;
}
