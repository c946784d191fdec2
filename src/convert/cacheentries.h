#pragma once
#include <QByteArray>
#include <QtGlobal>

// The files and folders of the cache of converted MP3s, below the cache itself.
namespace cacheentries {

// Gives an open nameless file (O_TMPFILE) a name; false with errno set when it cannot.
bool NameNameless(int fd, const QByteArray& path);
// A nameless file to write in that folder: -1 with errno set when the file system makes none.
int OpenNameless(const QByteArray& folder);
// Makes the folder and those above it; false when it is not there after.
bool MakeFolders(const QByteArray& folder);
// The entry was used now: it goes last.
void Touch(const QByteArray& entry);

// Entries handed out by a live cache object: never removed meanwhile.
void Pin(const QByteArray& entry);
void Unpin(const QByteArray& entry);

// Removes the entries used least recently, never a pinned one, until the entries in the folder
// take at most limitBytes; then the records of sources whose entry is gone.
void Evict(const QByteArray& folder, qint64 limitBytes);

}  // namespace cacheentries
