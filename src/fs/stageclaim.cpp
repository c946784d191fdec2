#include <QRandomGenerator>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fs/filestage.h"

// A run's entries in a target folder: ".tarn-<run>.lock", held locked while the run lives,
// and its temporaries ".tarn-<run>-<n>.part". A killed run's lock goes with its process.
namespace filestage {
namespace {

constexpr char kPrefix[] = ".tarn-";
constexpr char kLockSuffix[] = ".lock";
constexpr char kTempSuffix[] = ".part";

QByteArray LockName(const QByteArray& id) { return kPrefix + id + kLockSuffix; }

// The run a name of ours belongs to; empty for any other name.
QByteArray RunOf(const QByteArray& name) {
    if (!name.startsWith(kPrefix)) return {};
    if (name.endsWith(kLockSuffix)) return name.mid(6, name.size() - 6 - 5);
    if (!name.endsWith(kTempSuffix)) return {};
    const qsizetype dash = name.indexOf('-', 6);
    return dash < 0 ? QByteArray() : name.mid(6, dash - 6);
}

bool SameEntry(int folder, const QByteArray& name, int fd) {
    struct stat named, held;
    return fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

std::vector<QByteArray> NamesIn(int folder) {
    std::vector<QByteArray> names;
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        if (fd >= 0) close(fd);
        return names;
    }
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] == '.') names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

// Locked by us when no live run holds it; the lock goes when the returned Fd closes.
Fd LockIfAbandoned(int folder, const QByteArray& lockName) {
    Fd lock(openat(folder, lockName.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!lock.valid()) return lock;
    if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return Fd();
    return lock;
}

}  // namespace

FolderClaim::FolderClaim(int folder, QByteArray id, Fd lock)
    : folder_(folder), id_(std::move(id)), lock_(std::move(lock)) {}

FolderClaim::FolderClaim(FolderClaim&& other) noexcept
    : folder_(other.folder_), id_(std::move(other.id_)), lock_(std::move(other.lock_)), next_(other.next_) {}

FolderClaim& FolderClaim::operator=(FolderClaim&& other) noexcept {
    if (this == &other) return *this;
    if (lock_.valid()) unlinkat(folder_, LockName(id_).constData(), 0);
    folder_ = other.folder_;
    id_ = std::move(other.id_);
    lock_ = std::move(other.lock_);
    next_ = other.next_;
    return *this;
}

FolderClaim::~FolderClaim() {
    if (lock_.valid()) unlinkat(folder_, LockName(id_).constData(), 0);
}

// The lock is taken after the file is made, so a cleanup may see the file unlocked for a
// moment and remove it: the claim then checks that its file still has its name, and starts
// again under a new one if not.
std::optional<FolderClaim> FolderClaim::Take(int folder, int& error) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray id = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        const QByteArray name = LockName(id);
        Fd lock(openat(folder, name.constData(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!lock.valid()) {
            if (errno == EEXIST) continue;
            error = errno;
            return std::nullopt;
        }
        if (flock(lock.get(), LOCK_EX | LOCK_NB) == 0 && SameEntry(folder, name, lock.get()))
            return FolderClaim(folder, id, std::move(lock));
    }
    error = EAGAIN;
    return std::nullopt;
}

QByteArray FolderClaim::NextTempName() { return kPrefix + id_ + '-' + QByteArray::number(next_++) + kTempSuffix; }

int RemoveStaleTemps(int folder) {
    std::map<QByteArray, std::vector<QByteArray>> temps;
    std::map<QByteArray, bool> hasLock;
    for (const QByteArray& name : NamesIn(folder)) {
        const QByteArray run = RunOf(name);
        if (run.isEmpty()) continue;
        if (name.endsWith(kLockSuffix))
            hasLock[run] = true;
        else
            temps[run].push_back(name);
    }
    int removed = 0;
    for (const auto& [run, lockHeld] : hasLock) {
        const Fd lock = LockIfAbandoned(folder, LockName(run));
        if (!lock.valid()) continue;
        for (const QByteArray& temp : temps[run]) removed += unlinkat(folder, temp.constData(), 0) == 0;
        temps.erase(run);
        unlinkat(folder, LockName(run).constData(), 0);
    }
    // Temporaries without a lock file: a cleanup was cut short after it took the lock.
    for (const auto& [run, names] : temps) {
        if (hasLock.contains(run)) continue;
        for (const QByteArray& temp : names) removed += unlinkat(folder, temp.constData(), 0) == 0;
    }
    return removed;
}

}  // namespace filestage
