#pragma once
#include <QByteArray>

// Opens a folder for reading its entries; returns the descriptor or -1.
// followLink: whether the last component may be a symbolic link to a folder.
// Paths longer than the kernel takes in one call are opened a stretch at a time.
int OpenFolderToRead(const QByteArray& path, bool followLink);
