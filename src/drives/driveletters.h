#pragma once
#include <QChar>
#include <QList>
#include <optional>

#include "drives/removabledrive.h"
#include "drives/removablefilesystem.h"

// The letters D..Z one drive watcher has given, each with the file system it went to. A watcher
// owns its letters (two windows, or two tests, give theirs apart), and a test that lists drives
// without a watcher owns a DriveLetters of its own. Used on its owner's thread only.
class DriveLetters {
  public:
    // These file systems (as UDisks2 listed them just now) with their letters, in letter order:
    // a drive seen before keeps its letter, new drives get the lowest free ones, and drives not
    // among them lose theirs. `held` are drives listed before the service went away: one of them
    // listed again (SameStick) takes its letter back, and their letters are given to no other
    // drive meanwhile. Drives beyond Z are left out until a letter is freed.
    QList<RemovableDrive> Give(const QList<RemovableFilesystem>& now, const QList<RemovableDrive>& held = {});

    // The letter this file system was given, without giving one: nullopt when it has none.
    std::optional<QChar> Of(const RemovableFilesystem& filesystem) const;

  private:
    struct Lettered {
        RemovableFilesystem filesystem;
        QChar letter;
    };

    const Lettered* Find(const RemovableFilesystem& filesystem) const;
    bool Taken(QChar letter, const QList<RemovableDrive>& held) const;
    std::optional<QChar> LowestFree(const QList<RemovableDrive>& held) const;
    std::optional<QChar> LetterFor(const RemovableFilesystem& filesystem, const QList<RemovableDrive>& held);

    QList<Lettered> letters_;
};
