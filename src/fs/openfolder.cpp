#include "fs/openfolder.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>
#include <cerrno>

#include <string>
#include <string_view>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK;

// Opens the prefix of rest up to the last "/" that fits in one call, relative to dir, and
// moves rest past it.
std::expected<Fd, int> OpenStretch(int dir, const char*& rest, size_t& length) {
    const std::string_view view(rest, length);
    const size_t cut = view.rfind('/', PATH_MAX - 2);
    if (cut == std::string_view::npos || cut == 0)
        return std::unexpected(ENAMETOOLONG);  // one name longer than any path
    const std::string stretch(rest, cut);
    rest += cut + 1;
    length -= cut + 1;
    return OpenAt(dir, stretch.c_str(), O_PATH | O_DIRECTORY);
}

}  // namespace

std::expected<Fd, int> OpenFolder(const QByteArray& path, LastLink last) {
    const int flags = kFolderFlags | (last == LastLink::Refuse ? O_NOFOLLOW : 0);
    if (path.size() < PATH_MAX) return OpenAt(AT_FDCWD, path.constData(), flags);
    const char* rest = path.constData();
    size_t length = size_t(path.size());
    Fd dir;
    while (length >= PATH_MAX) {
        std::expected<Fd, int> next = OpenStretch(dir.valid() ? dir.get() : AT_FDCWD, rest, length);
        if (!next) return next;
        dir = std::move(*next);
    }
    return OpenAt(dir.get(), std::string(rest, length).c_str(), flags);
}
