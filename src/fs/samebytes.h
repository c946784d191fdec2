#pragma once
#include <QByteArray>

// Whether two regular files hold the same bytes. A link is not followed and anything but a
// regular file (a folder, a FIFO, a device) never matches; a file that cannot be read does
// not match either, so a caller that takes a match as "already there" never skips a file on
// a guess.
bool SameBytes(const QByteArray& first, const QByteArray& second);
