#pragma once
#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <optional>

#include "drives/mountlook.h"
#include "drives/removabledrive.h"
#include "drives/removablefilesystem.h"
#include "drives/samedrive.h"

// These filesystems (as UDisks2 reported them just now) with their letters, in letter order:
// a drive seen before keeps its letter, new drives get the lowest free ones, and drives not among
// them lose theirs. `held` are drives listed before the service went away: one of them listed
// again (known by its device and file-system UUID) takes its letter back, and their letters are
// given to no other drive meanwhile. Nothing is looked at.
QList<RemovableDrive> LetteredDrives(const QList<RemovableFilesystem>& now, const QList<RemovableDrive>& held = {});

// The letter the run gave this filesystem, without giving one: nullopt when it has none.
std::optional<QChar> LetterOf(const RemovableFilesystem& filesystem);

// Drives with what a look at each of their mount points (bounded, off the caller's thread) found.
QList<RemovableDrive> LookedAt(QList<RemovableDrive> drives, int timeoutMs = kMountLookTimeoutMs);
