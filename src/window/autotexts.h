#pragma once
#include <QString>

#include "drives/driveeject.h"

// What automatic copying says: in the status line, and on the line of each stick it fills.

QString AutoCopySwitchText();
// Turned on, before any stick is plugged in.
QString AutoCopyOnText();
// Not turned on: nothing ticked in the found files, or a search or copy still running.
QString AutoCopyNothingTickedText();
QString AutoCopyBusyText();
// "自动复制：已完成 12 个，正在复制 3 个", and the sticks that failed when any did.
QString AutoCopyCountsText(int filled, int running, int failed);

// A stick's line: too small for the files (nothing written), not there or not answering when
// its copy was to begin, verified and being ejected, ejected, or verified but not ejected.
QString AutoStickNoRoomText();
QString AutoStickNoRoomTip(qint64 needed, qint64 available);
QString AutoStickGoneText(bool stillListed);
QString AutoStickEjectingText();
QString AutoStickEjectedText();
QString AutoStickNotEjectedText(const EjectFailure& failure);
