#include "drives/drives.h"

#include <QList>
#include <algorithm>
#include <mutex>

namespace {
constexpr char16_t kFirstLetter = u'D';
constexpr char16_t kLastLetter = u'Z';

struct Lettered {
    RemovableFilesystem filesystem;
    QChar letter;
};

// The letters of the run, each with the filesystem it was given to.
struct LetterRegistry {
    std::mutex mutex;
    QList<Lettered> letters;
};

LetterRegistry& Registry() {
    static LetterRegistry registry;
    return registry;
}

bool Taken(QChar letter, const QList<Lettered>& letters, const QList<RemovableDrive>& held) {
    return std::any_of(letters.begin(), letters.end(), [letter](const Lettered& l) { return l.letter == letter; }) ||
           std::any_of(held.begin(), held.end(), [letter](const RemovableDrive& h) { return h.letter == letter; });
}

std::optional<QChar> LowestFreeLetter(const QList<Lettered>& letters, const QList<RemovableDrive>& held) {
    for (char16_t c = kFirstLetter; c <= kLastLetter; ++c)
        if (!Taken(QChar(c), letters, held)) return QChar(c);
    return std::nullopt;
}

// The letter a drive listed before the service went away had, when this filesystem is that drive.
std::optional<QChar> HeldLetter(const RemovableFilesystem& fs, const QList<RemovableDrive>& held) {
    for (const RemovableDrive& h : held)
        if (SameStick(h, fs)) return h.letter;
    return std::nullopt;
}

const Lettered* Find(const QList<Lettered>& letters, const RemovableFilesystem& fs) {
    for (const Lettered& l : letters)
        if (SameStick(l.filesystem, fs)) return &l;
    return nullptr;
}

void ForgetDrivesGone(QList<Lettered>& letters, const QList<RemovableFilesystem>& now) {
    letters.removeIf([&](const Lettered& l) {
        return std::none_of(now.begin(), now.end(),
                            [&](const RemovableFilesystem& fs) { return SameStick(l.filesystem, fs); });
    });
}
}  // namespace

QList<RemovableDrive> LetteredDrives(const QList<RemovableFilesystem>& now, const QList<RemovableDrive>& held) {
    LetterRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    ForgetDrivesGone(registry.letters, now);
    QList<RemovableDrive> drives;
    for (const RemovableFilesystem& fs : now) {
        const Lettered* known = Find(registry.letters, fs);
        QChar letter;
        if (known) {
            letter = known->letter;
        } else {
            std::optional<QChar> free = HeldLetter(fs, held);
            if (!free || Taken(*free, registry.letters, {})) free = LowestFreeLetter(registry.letters, held);
            if (!free) continue;  // more drives than letters: the rest wait for a free one
            letter = *free;
            registry.letters.append({fs, letter});
        }
        RemovableDrive drive;
        static_cast<RemovableFilesystem&>(drive) = fs;
        drive.letter = letter;
        drives.append(drive);
    }
    std::sort(drives.begin(), drives.end(),
              [](const RemovableDrive& a, const RemovableDrive& b) { return a.letter < b.letter; });
    return drives;
}

std::optional<QChar> LetterOf(const RemovableFilesystem& filesystem) {
    LetterRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    const Lettered* known = Find(registry.letters, filesystem);
    return known ? std::optional<QChar>(known->letter) : std::nullopt;
}

QList<RemovableDrive> LookedAt(QList<RemovableDrive> drives, int timeoutMs) {
    QList<QByteArray> points;
    for (const RemovableDrive& drive : drives) points.append(drive.mountPoint);
    const QList<MountLook> looks = LookAtMounts(points, timeoutMs);
    for (qsizetype i = 0; i < drives.size(); ++i) {
        drives[i].responding = looks[i].answered;
        drives[i].mountDevice = looks[i].device;
        drives[i].space = looks[i].space;
    }
    return drives;
}
