#pragma once
#include <QByteArray>

#include "fs/fd.h"

// Whether the last component of a folder's path may be a symbolic link to a folder (a
// search root or a category folder may be one); links before it are always followed.
enum class LastLink { Follow, Refuse };

// Opens a folder, to read its entries or to work in it with the *at calls, without ever
// blocking on what it turns out to be. A path longer than the kernel takes in one call is
// opened a stretch at a time. The folder, or the errno it could not be opened with.
std::expected<Fd, int> OpenFolder(const QByteArray& path, LastLink last);
