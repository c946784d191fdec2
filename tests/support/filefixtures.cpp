/*
 * Mounts a tmpfs and reads names, times and content back through POSIX calls, paths as raw bytes;
 * failure shows as an empty result or -1.
 */
#include "support/filefixtures.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

TmpfsMount::TmpfsMount(const QByteArray& folder, const QByteArray& options, bool readOnly) : folder_(folder) {
    const unsigned long flags = readOnly ? MS_RDONLY : 0;
    // A failed mount leaves mounted_ false, so Unmount and the destructor then do nothing.
    mounted_ = mount("tmpfs", folder.constData(), "tmpfs", flags, options.constData()) == 0;
}

TmpfsMount::~TmpfsMount() { Unmount(); }

void TmpfsMount::Unmount() {
    // MNT_DETACH succeeds even while files are still open there.
    if (mounted_) umount2(folder_.constData(), MNT_DETACH);
    mounted_ = false;
}

QList<QByteArray> ListedNames(const QByteArray& folder) {
    QList<QByteArray> names;
    DIR* dir = opendir(folder.constData());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Names come in the file system's own order; EntryNames sorts them.
        if (name != "." && name != "..") names.append(name);
    }
    closedir(dir);
    return names;
}

QList<QByteArray> EntryNames(const QByteArray& folder) {
    QList<QByteArray> names = ListedNames(folder);
    std::sort(names.begin(), names.end());
    return names;
}

void SetModTime(const QByteArray& path, time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // Both access and modification times are set; a failure goes unreported.
    utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
}

time_t ModTime(const QByteArray& path) {
    struct stat info;
    return lstat(path.constData(), &info) == 0 ? info.st_mtime : -1;
}

QByteArray ReadBytes(const QByteArray& path) {
    QByteArray content;
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return content;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, n);
    close(fd);
    return content;
}
