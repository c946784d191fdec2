#include "drives/driveletters.h"

#include <algorithm>

#include "drives/samedrive.h"

namespace {
constexpr char16_t kFirstLetter = u'D';
constexpr char16_t kLastLetter = u'Z';

// The letter a drive listed before the service went away had, when this file system is that drive.
std::optional<QChar> HeldLetter(const RemovableFilesystem& fs, const QList<RemovableDrive>& held) {
    for (const RemovableDrive& h : held)
        if (SameStick(h, fs)) return h.letter;
    return std::nullopt;
}
}  // namespace

QList<RemovableDrive> DriveLetters::Give(const QList<RemovableFilesystem>& now, const QList<RemovableDrive>& held) {
    letters_.removeIf([&](const Lettered& l) {
        return std::none_of(now.begin(), now.end(),
                            [&](const RemovableFilesystem& fs) { return SameStick(l.filesystem, fs); });
    });
    QList<RemovableDrive> drives;
    for (const RemovableFilesystem& fs : now) {
        const std::optional<QChar> letter = LetterFor(fs, held);
        if (!letter) continue;  // more drives than letters: the rest wait for a free one
        RemovableDrive drive;
        static_cast<RemovableFilesystem&>(drive) = fs;
        drive.letter = *letter;
        drives.append(drive);
    }
    std::sort(drives.begin(), drives.end(),
              [](const RemovableDrive& a, const RemovableDrive& b) { return a.letter < b.letter; });
    return drives;
}

std::optional<QChar> DriveLetters::Of(const RemovableFilesystem& filesystem) const {
    const Lettered* known = Find(filesystem);
    return known ? std::optional<QChar>(known->letter) : std::nullopt;
}

// The letter it has, else the one it held before the service went away (when still free), else
// the lowest free one, which it keeps from now on.
std::optional<QChar> DriveLetters::LetterFor(const RemovableFilesystem& fs, const QList<RemovableDrive>& held) {
    if (const Lettered* known = Find(fs)) return known->letter;
    std::optional<QChar> free = HeldLetter(fs, held);
    if (!free || Taken(*free, {})) free = LowestFree(held);
    if (free) letters_.append({fs, *free});
    return free;
}

const DriveLetters::Lettered* DriveLetters::Find(const RemovableFilesystem& filesystem) const {
    for (const Lettered& l : letters_)
        if (SameStick(l.filesystem, filesystem)) return &l;
    return nullptr;
}

bool DriveLetters::Taken(QChar letter, const QList<RemovableDrive>& held) const {
    return std::any_of(letters_.begin(), letters_.end(), [letter](const Lettered& l) { return l.letter == letter; }) ||
           std::any_of(held.begin(), held.end(), [letter](const RemovableDrive& h) { return h.letter == letter; });
}

std::optional<QChar> DriveLetters::LowestFree(const QList<RemovableDrive>& held) const {
    for (char16_t c = kFirstLetter; c <= kLastLetter; ++c)
        if (!Taken(QChar(c), held)) return QChar(c);
    return std::nullopt;
}
