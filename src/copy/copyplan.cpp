/*
 * Builds the two kinds of copy plan: both take the found files with their byte total summed, then
 * one is marked as a folder copy and the other given its drives.
 */
#include "copy/copyplan.h"

#include <utility>

namespace {
CopyPlan WithFiles(std::vector<FoundFile> files) {
    CopyPlan plan;
    plan.files = std::move(files);
    for (const FoundFile& file : plan.files) plan.totalBytes += file.bytes;
    return plan;
}
}  // namespace

CopyPlan PlanFolderCopy(std::vector<FoundFile> files, std::optional<QByteArray> folder) {
    CopyPlan plan = WithFiles(std::move(files));
    plan.toFolder = true;
    plan.folder = std::move(folder);
    return plan;
}

CopyPlan PlanDriveCopy(std::vector<FoundFile> files, std::vector<RemovableDrive> drives) {
    CopyPlan plan = WithFiles(std::move(files));
    plan.drives = std::move(drives);
    return plan;
}
