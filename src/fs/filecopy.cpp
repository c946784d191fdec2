#include "fs/filecopy.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "fs/filestage.h"

using namespace filestage;

bool PathExists(const QByteArray& path) {
    struct stat info;
    return lstat(path.constData(), &info) == 0;
}

bool IsFolder(const QByteArray& path) {
    struct stat info;
    return lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

int MakeFolder(const QByteArray& path) { return mkdir(path.constData(), 0777) == 0 ? 0 : errno; }

std::optional<dev_t> DeviceOf(const QByteArray& path) {
    struct stat info;
    if (stat(path.constData(), &info) != 0) return std::nullopt;
    return info.st_dev;
}

int RemoveStaleTempsIn(const QByteArray& folder) {
    const Fd fd = OpenWritableFolder(folder);
    return fd.valid() ? RemoveStaleTemps(fd.get()) : 0;
}

namespace {

CopyResult Failed(Failure failure) { return {CopyOutcome::Failed, failure}; }

CopyResult CopyInto(int folder, const QByteArray& source, const QByteArray& name, const CopyControl& control) {
    const int look = LookUp(folder, name);
    if (look == EEXIST) return {CopyOutcome::Present, {}};
    if (look != 0) return Failed(TargetFailure(look));
    int error = 0;
    std::optional<FolderClaim> claim = FolderClaim::Take(folder, error);
    if (!claim) return Failed(TargetFailure(error));
    const Staged staged = WriteTemp(source, folder, claim->NextTempName(), true, control);
    if (staged.stopped) return {CopyOutcome::Stopped, {}};
    if (!staged.temp) return Failed(staged.failure);
    const Move moved = MoveNoReplace(folder, staged.temp->name, name);
    const int moveError = errno;
    if (moved != Move::Moved) RemoveTemp(folder, staged.temp->name);
    if (moved == Move::Taken) return {CopyOutcome::Present, {}};
    if (moved == Move::Failed) return Failed(TargetFailure(moveError));
    // The new name is durable only once its folder is flushed.
    if (fsync(folder) != 0) return Failed(TargetFailure(errno));
    return {CopyOutcome::Copied, {}};
}

}  // namespace

CopyResult CopyIfAbsent(const QByteArray& source, const QByteArray& target, const CopyControl& control) {
    const auto [folderPath, name] = SplitPath(target);
    if (name.isEmpty()) return Failed({FailKind::Other, EINVAL});
    const Fd folder = OpenWritableFolder(folderPath);
    if (!folder.valid()) return Failed(TargetFailure(errno));
    return CopyInto(folder.get(), source, name, control);
}
