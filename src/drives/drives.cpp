#include "drives/drives.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QMap>
#include <QSet>
#include <algorithm>
#include <mutex>

#include "drives/udisks.h"

namespace {
constexpr char16_t kFirstLetter = u'D';
constexpr char16_t kLastLetter = u'Z';

// Block object path -> letter, for the whole run.
struct LetterRegistry {
    std::mutex mutex;
    QMap<QString, QChar> letters;
};

LetterRegistry& Registry() {
    static LetterRegistry registry;
    return registry;
}

std::optional<QChar> LowestFreeLetter(const QMap<QString, QChar>& letters) {
    const QList<QChar> taken = letters.values();
    for (char16_t c = kFirstLetter; c <= kLastLetter; ++c)
        if (!taken.contains(QChar(c))) return QChar(c);
    return std::nullopt;
}

void ForgetDrivesGone(QMap<QString, QChar>& letters, const QList<RemovableFilesystem>& now) {
    QSet<QString> present;
    for (const RemovableFilesystem& fs : now) present.insert(fs.blockObject);
    for (auto it = letters.begin(); it != letters.end();)
        it = present.contains(it.key()) ? std::next(it) : letters.erase(it);
}

std::optional<dev_t> MountedDevice(const QByteArray& mountPoint) {
    struct stat info {};
    if (stat(mountPoint.constData(), &info) != 0) return std::nullopt;
    return info.st_dev;
}

RemovableDrive MakeDrive(QChar letter, const RemovableFilesystem& fs) {
    return {fs, letter, MountedDevice(fs.mountPoint).value_or(0)};
}
}  // namespace

QList<RemovableDrive> RemovableDrives() { return LetteredDrives(QueryRemovableFilesystems()); }

QList<RemovableDrive> LetteredDrives(const QList<RemovableFilesystem>& now) {
    LetterRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    ForgetDrivesGone(registry.letters, now);
    QList<RemovableDrive> drives;
    for (const RemovableFilesystem& fs : now) {
        auto it = registry.letters.find(fs.blockObject);
        if (it == registry.letters.end()) {
            const std::optional<QChar> letter = LowestFreeLetter(registry.letters);
            if (!letter) continue;  // more drives than letters: the rest wait for a free one
            it = registry.letters.insert(fs.blockObject, *letter);
        }
        drives.append(MakeDrive(*it, fs));
    }
    std::sort(drives.begin(), drives.end(),
              [](const RemovableDrive& a, const RemovableDrive& b) { return a.letter < b.letter; });
    return drives;
}

bool StillMounted(const RemovableDrive& drive) {
    if (MountedDevice(drive.mountPoint) != drive.mountDevice) return false;
    const QList<RemovableDrive> now = RemovableDrives();
    return std::any_of(now.begin(), now.end(), [&](const RemovableDrive& d) {
        return d.blockObject == drive.blockObject && d.letter == drive.letter && d.mountPoint == drive.mountPoint;
    });
}

std::optional<DriveSpace> QueryDriveSpace(const QByteArray& mountPoint) {
    struct statvfs info {};
    if (mountPoint.isEmpty() || statvfs(mountPoint.constData(), &info) != 0) return std::nullopt;
    DriveSpace space;
    space.sectorsPerCluster = 1;
    space.bytesPerSector = info.f_frsize;
    space.freeClusters = info.f_bavail;
    space.totalClusters = info.f_blocks;
    return space;
}
