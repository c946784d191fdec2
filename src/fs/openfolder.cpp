#include "fs/openfolder.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace {
// Opens the prefix of rest up to the last "/" that fits in one call, relative to dir;
// returns the new descriptor and moves rest past that prefix.
int OpenStretch(int dir, const char*& rest, size_t& length) {
    const std::string_view view(rest, length);
    const size_t cut = view.rfind('/', PATH_MAX - 2);
    if (cut == std::string_view::npos || cut == 0) return -1;  // one name longer than any path
    const std::string stretch(rest, cut);
    const int fd = openat(dir, stretch.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    rest += cut + 1;
    length -= cut + 1;
    return fd;
}
}  // namespace

int OpenFolderToRead(const QByteArray& path, bool followLink) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    if (path.size() < PATH_MAX) return open(path.constData(), flags);
    const char* rest = path.constData();
    size_t length = size_t(path.size());
    int dir = AT_FDCWD;
    while (length >= PATH_MAX) {
        const int next = OpenStretch(dir, rest, length);
        if (dir != AT_FDCWD) close(dir);
        if (next < 0) return -1;
        dir = next;
    }
    const int fd = openat(dir, std::string(rest, length).c_str(), flags);
    if (dir != AT_FDCWD) close(dir);
    return fd;
}
