#include "fs/sourcefile.h"

#include <fcntl.h>
#include <cerrno>

#include "fs/openfolder.h"
#include "text/paths.h"

namespace {

constexpr int kSourceFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

// A path longer than one call takes is opened relative to its folder, opened a stretch at a
// time; any other path at once, which saves two calls a file.
Opened OpenPath(const QByteArray& path) {
    Opened opened = OpenAt(AT_FDCWD, path.constData(), kSourceFlags);
    if (opened.fd.valid() || opened.error != ENAMETOOLONG) return opened;
    const auto [folderPath, name] = SplitPath(path);
    const Opened folder = OpenFolder(folderPath, LastLink::Follow);
    if (!folder.fd.valid()) return {Fd(), folder.error};
    return OpenAt(folder.fd.get(), name.constData(), kSourceFlags);
}

}  // namespace

OpenedSource OpenSource(const SourceFile& source) {
    OpenedSource opened;
    Opened file = OpenPath(source.path);
    if (!file.fd.valid()) {
        opened.failure = SourceFailure(file.error);
        return opened;
    }
    if (fstat(file.fd.get(), &opened.info) != 0) {
        opened.failure = SourceFailure(errno);
        return opened;
    }
    // A pipe or device put where a found file was must not be read.
    if (!S_ISREG(opened.info.st_mode)) {
        opened.failure = SourceFailure(S_ISDIR(opened.info.st_mode) ? EISDIR : EINVAL);
        return opened;
    }
    if (opened.info.st_size != source.bytes) {
        opened.failure = {FailKind::SourceChanged, 0};
        return opened;
    }
    opened.fd = std::move(file.fd);
    return opened;
}

bool Unchanged(const OpenedSource& source) {
    struct stat now;
    return fstat(source.fd.get(), &now) == 0 && now.st_size == source.info.st_size &&
           now.st_mtim.tv_sec == source.info.st_mtim.tv_sec && now.st_mtim.tv_nsec == source.info.st_mtim.tv_nsec;
}
