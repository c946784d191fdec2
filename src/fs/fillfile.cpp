#include "fs/fillfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {
// Files at least this large start their write-back at once; for small ones that call costs
// more than it saves.
constexpr qint64 kWriteBehindBytes = qint64(1) << 20;
}  // namespace

Filled FillFile(const OpenedSource& source, int target, bool flush, const CopyControl& control) {
    const qint64 size = source.info.st_size;
    const BytesCopied copied = CopyBytes(source.fd.get(), target, size, control);
    if (copied.stopped || copied.failure) return {copied.failure, copied.stopped};
    if (copied.bytes != size || !Unchanged(source)) return {{FailKind::SourceChanged, 0}, false};
    // Times are carried where the file system allows; a copy whose bytes are sound is not
    // failed for a time stamp some file systems cannot hold.
    const struct timespec times[2] = {source.info.st_atim, source.info.st_mtim};
    futimens(target, times);
    if (flush && fsync(target) != 0) return {TargetFailure(errno), false};
    if (!flush && size >= kWriteBehindBytes) sync_file_range(target, 0, 0, SYNC_FILE_RANGE_WRITE);
    return {};
}
