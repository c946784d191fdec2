#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "drives/mountlook.h"
#include "drives/removabledrive.h"
#include "drives/removablefilesystem.h"
#include "drives/samedrive.h"

// Drives with what a look at each of their mount points (bounded, off the caller's thread) found.
QList<RemovableDrive> LookedAt(QList<RemovableDrive> drives, int timeoutMs = kMountLookTimeoutMs);
