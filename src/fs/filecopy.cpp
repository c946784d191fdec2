/*
 * PathExists uses lstat, so a dangling link counts; DeviceOf uses stat, following links.
 */
#include "fs/filecopy.h"

#include <sys/stat.h>

bool PathExists(const QByteArray& path) {
    struct stat info;
    return lstat(path.constData(), &info) == 0;
}

std::optional<dev_t> DeviceOf(const QByteArray& path) {
    struct stat info;
    if (stat(path.constData(), &info) != 0) return std::nullopt;
    return info.st_dev;
}
