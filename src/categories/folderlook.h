#pragma once
#include <sys/types.h>
#include <QByteArray>
#include <QList>

// What a look at a folder found. The look runs on a thread of its own: a folder on a stick whose
// file system stops answering holds a stat for good, and must hold no one but that thread.
struct FolderLook {
    bool answered = false;  // its file system answered within the bound
    int error = 0;          // errno of the look when the path leads nowhere
    bool folder = false;    // it leads to a folder
    dev_t device = 0;       // of the folder it leads to
    ino_t inode = 0;
    QByteArray canonical;   // where it leads, with no link, "." or ".." left
    QByteArray fileSystem;  // which file system holds it (see FileSystemIdOf)
};

// Looks at folders, each on a thread of its own, waited for at most timeoutMs in all. A path
// whose earlier look has not come back is not asked again until it does; one waited for longer
// than the bound already is not waited for at all.
QList<FolderLook> LookAtFolders(const QList<QByteArray>& paths, int timeoutMs);
FolderLook LookAtFolder(const QByteArray& path, int timeoutMs);

// How long a look at a category folder may take before it counts as not answering.
inline constexpr int kFolderLookTimeoutMs = 1000;
