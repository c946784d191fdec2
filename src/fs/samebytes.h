#pragma once
#include <QByteArray>

#include <chrono>
#include <optional>

#include "fs/contenthash.h"

// Whether two regular files hold the same bytes. A link is not followed and anything but a
// regular file (a folder, a FIFO, a device) never matches; a file that cannot be read does
// not match either, so a caller that takes a match as "already there" never skips a file on
// a guess.
bool SameBytes(const QByteArray& first, const QByteArray& second);

// Whether the file on a destination is the source itself as copied there: a regular file of
// the same size whose modification time is within `slack` of the source's (the times a
// destination's file system keeps are that coarse), or else of the same bytes.
bool IsCopyOf(const QByteArray& onDestination, const QByteArray& source, std::chrono::nanoseconds slack);

// The digest of all of a regular file's bytes (a link is not followed); nullopt when it cannot
// be read.
std::optional<Digest> DigestOf(const QByteArray& path);
