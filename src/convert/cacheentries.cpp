/*
 * Keeps a size-bounded cache folder of entries, each a sub-folder whose one MP3 file may sit under
 * several names, plus a known folder of records. Touch marks an entry used through its
 * modification time; Evict sums the entries and removes the least recently used ones not pinned
 * until the total fits, then drops records no entry is left for. Pin and Unpin count, under one
 * mutex, the entries in use so eviction passes them by.
 */
#include "convert/cacheentries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include "convert/convertlog.h"
#include "text/paths.h"

namespace cacheentries {
namespace {

std::mutex pinMutex;
// Count of pins per entry path; a path is listed only while its count is above zero.
std::map<QByteArray, int> pinned;

// The records folder; EntriesIn skips it, so it is never evicted.
const QByteArray kKnown = "known";

struct Entry {
    QByteArray path;
    timespec used{};
    qint64 bytes = 0;
};

std::vector<QByteArray> NamesIn(const QByteArray& folder) {
    std::vector<QByteArray> names;
    DIR* dir = opendir(folder.constData());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
}

// The MP3 of an entry is one file under one or more names: its size counts once.
qint64 EntryBytes(const QByteArray& entry) {
    for (const QByteArray& name : NamesIn(entry)) {
        struct stat info;
        if (lstat(JoinPath(entry, name).constData(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_size;
    }
    return 0;
}

std::vector<Entry> EntriesIn(const QByteArray& folder) {
    std::vector<Entry> entries;
    for (const QByteArray& name : NamesIn(folder)) {
        const QByteArray path = JoinPath(folder, name);
        struct stat info;
        if (name == kKnown || lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
        // The modification time stands for last use, as Touch sets it.
        entries.push_back({path, info.st_mtim, EntryBytes(path)});
    }
    // Oldest use first, so Evict removes the least recently used first.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec : a.used.tv_nsec < b.used.tv_nsec;
    });
    return entries;
}

bool Pinned(const QByteArray& entry) {
    const std::lock_guard lock(pinMutex);
    return pinned.contains(entry);
}

void RemoveEntry(const QByteArray& entry) {
    // rmdir succeeds only once every name inside is gone.
    for (const QByteArray& name : NamesIn(entry)) unlink(JoinPath(entry, name).constData());
    if (rmdir(entry.constData()) != 0)
        qCWarning(lcConvert, "%s: not removed from the cache: %s", entry.constData(), strerror(errno));
}

// A record names its entry by the content key it holds; the settings' suffix is any.
void ForgetGone(const QByteArray& folder) {
    const QByteArray known = JoinPath(folder, kKnown);
    const std::vector<QByteArray> entries = NamesIn(folder);
    for (const QByteArray& name : NamesIn(known)) {
        const QByteArray record = JoinPath(known, name);
        const int fd = open(record.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        char key[128];
        const ssize_t got = fd < 0 ? -1 : read(fd, key, sizeof key);
        if (fd >= 0) close(fd);
        // Entries are named key, '-', suffix: with key abc, an entry abc-320 keeps the record,
        // abcd-320 does not.
        const QByteArray prefix = got > 0 ? QByteArray(key, got) + '-' : QByteArray();
        const bool kept = got > 0 && std::any_of(entries.begin(), entries.end(),
                                                 [&](const QByteArray& e) { return e.startsWith(prefix); });
        // An unreadable or empty record is removed too.
        if (!kept) unlink(record.constData());
    }
}

}  // namespace

bool NameNameless(int fd, const QByteArray& path) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    // Links the open O_TMPFILE file into path through its /proc entry; fails when path already
    // exists.
    return linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0;
}

// The file has no name until NameNameless gives it one.
int OpenNameless(const QByteArray& folder) { return open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644); }

bool MakeFolders(const QByteArray& folder) {
    struct stat info;
    if (stat(folder.constData(), &info) == 0) return S_ISDIR(info.st_mode);
    const auto [parent, name] = SplitPath(folder);
    if (!parent.isEmpty() && parent != folder && !MakeFolders(parent)) return false;
    // EEXIST counts as made, for a folder made meanwhile by another caller.
    return mkdir(folder.constData(), 0755) == 0 || errno == EEXIST;
}

// The clock itself, not the file system's coarser "now", which may give an entry used a moment
// after another the same time.
void Touch(const QByteArray& entry) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {now, now};
    utimensat(AT_FDCWD, entry.constData(), times, 0);
}

void Pin(const QByteArray& entry) {
    const std::lock_guard lock(pinMutex);
    ++pinned[entry];
}

void Unpin(const QByteArray& entry) {
    const std::lock_guard lock(pinMutex);
    const auto found = pinned.find(entry);
    // Erasing at zero keeps Pinned false; an Unpin with no pin does nothing.
    if (found != pinned.end() && --found->second == 0) pinned.erase(found);
}

void Evict(const QByteArray& folder, qint64 limitBytes) {
    const std::vector<Entry> entries = EntriesIn(folder);
    qint64 total = 0;
    for (const Entry& entry : entries) total += entry.bytes;
    bool removed = false;
    for (const Entry& entry : entries) {
        if (total <= limitBytes) break;
        // A pinned entry stays whatever its age, so the total may end above the limit.
        if (Pinned(entry.path)) continue;
        RemoveEntry(entry.path);
        total -= entry.bytes;
        removed = true;
    }
    if (removed) ForgetGone(folder);
}

}  // namespace cacheentries
