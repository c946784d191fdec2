/*
 * Answers questions about paths with lstat or stat, and copies one file through the filestage
 * steps. The copy looks up the name, writes and flushes a temporary, moves it without replacing
 * anything, then flushes the folder.
 */
#include "platform/filecopy.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/filestage.h"

using namespace filestage;

bool PathExists(const QByteArray& path) {
    struct stat info;
    return lstat(path.constData(), &info) == 0;
}

bool IsFolder(const QByteArray& path) {
    struct stat info;
    return lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeFolder(const QByteArray& path) { return mkdir(path.constData(), 0777) == 0; }

std::optional<dev_t> DeviceOf(const QByteArray& path) {
    struct stat info;
    if (stat(path.constData(), &info) != 0) return std::nullopt;
    return info.st_dev;
}

CopyOutcome CopyIfAbsent(const QByteArray& source, const QByteArray& target) {
    const auto [folderPath, name] = SplitPath(target);
    if (name.isEmpty()) return CopyOutcome::Failed;
    const Fd folder = OpenWritableFolder(folderPath);
    if (!folder.valid()) return CopyOutcome::Failed;
    // Checking first avoids writing a whole temporary when the name is already taken; the
    // no-replace move below still catches a name that gets taken in the meantime.
    const int look = LookUp(folder.get(), name);
    if (look != 0) return look == EEXIST ? CopyOutcome::Present : CopyOutcome::Failed;
    const std::optional<Temp> temp = WriteTemp(source, folder.get(), true);
    if (!temp) return CopyOutcome::Failed;
    const Move moved = MoveNoReplace(folder.get(), temp->name, name);
    // A Taken or Failed move leaves the temporary under its hidden name, so it is removed before
    // returning.
    if (moved != Move::Moved) RemoveTemp(folder.get(), temp->name);
    if (moved == Move::Taken) return CopyOutcome::Present;
    if (moved == Move::Failed) return CopyOutcome::Failed;
    // The new name is durable only once its folder is flushed.
    return fsync(folder.get()) == 0 ? CopyOutcome::Copied : CopyOutcome::Failed;
}
