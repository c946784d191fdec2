#include "fs/sourcefile.h"

#include <fcntl.h>
#include <cerrno>

#include "fs/openfolder.h"
#include "text/paths.h"

namespace {

constexpr int kSourceFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

// A path longer than one call takes is opened relative to its folder, opened a stretch at a
// time; any other path at once, which saves two calls a file.
std::expected<Fd, int> OpenPath(const QByteArray& path) {
    std::expected<Fd, int> opened = OpenAt(AT_FDCWD, path.constData(), kSourceFlags);
    if (opened || opened.error() != ENAMETOOLONG) return opened;
    const auto [folderPath, name] = SplitPath(path);
    const std::expected<Fd, int> folder = OpenFolder(folderPath, LastLink::Follow);
    if (!folder) return std::unexpected(folder.error());
    return OpenAt(folder->get(), name.constData(), kSourceFlags);
}

}  // namespace

std::expected<OpenedSource, Failure> OpenSource(const SourceFile& source) {
    std::expected<Fd, int> file = OpenPath(source.path);
    if (!file) return std::unexpected(SourceFailure(file.error()));
    struct stat info;
    if (fstat(file->get(), &info) != 0) return std::unexpected(SourceFailure(errno));
    // A pipe or device put where a found file was must not be read.
    if (!S_ISREG(info.st_mode)) return std::unexpected(SourceFailure(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    if (info.st_size != source.bytes) return std::unexpected(Failure{FailKind::SourceChanged, 0});
    return OpenedSource{std::move(*file), info};
}

bool Unchanged(const OpenedSource& source) {
    struct stat now;
    return fstat(source.fd.get(), &now) == 0 && now.st_size == source.info.st_size &&
           now.st_mtim.tv_sec == source.info.st_mtim.tv_sec && now.st_mtim.tv_nsec == source.info.st_mtim.tv_nsec;
}
