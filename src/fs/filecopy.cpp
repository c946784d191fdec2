#include "fs/filecopy.h"

#include <sys/stat.h>
#include <cerrno>

#include "text/paths.h"

bool PathExists(const QByteArray& path) {
    struct stat info;
    return lstat(path.constData(), &info) == 0;
}

std::optional<dev_t> DeviceOf(const QByteArray& path) {
    struct stat info;
    if (stat(path.constData(), &info) != 0) return std::nullopt;
    return info.st_dev;
}

CopyResult CopyIfAbsent(const SourceFile& source, const QByteArray& target, const CopyControl& control) {
    const auto [folder, name] = SplitPath(target);
    if (!IsPlainEntryName(name)) return {CopyOutcome::Failed, {FailKind::Other, EINVAL}};
    const RootOpening opening = CopyRoot::Open(folder, std::nullopt);
    if (!opening.root) return {CopyOutcome::Failed, opening.failure};
    CopyBatch::Limits limits;
    limits.flushEachFile = true;
    CopyBatch batch(opening.root, limits, control);
    const CopyResult written = batch.Add(source, {}, name);
    if (written.outcome != CopyOutcome::Copied) return written;
    batch.Settle();
    const std::vector<Settled> settled = batch.TakeSettled();
    if (settled.size() != 1) return {CopyOutcome::Failed, {FailKind::Other, EIO}};
    return {settled[0].outcome, settled[0].failure};
}
