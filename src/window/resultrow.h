#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// A found file's row text: display name | size text | byte count | full path.
// The byte count and the native path are held with the row; this text is for showing only.
QString ResultRowText(const QByteArray& path, double bytes);

// The first field of a found file's row text: its display name.
QString ResultRowNameField(const QByteArray& path);

// The folder a found file is in, as its row shows it after the size: the name of the searched
// folder it was found in (the longest of searched that holds it), then the folders below that.
// The whole folder when none of searched holds it.
QString ResultRowFolderField(const QByteArray& path, const QList<QByteArray>& searched);

// The entry name followed by 50 spaces, cut to at most 56 bytes as counted in code page 936,
// never splitting a character (a character cut in half becomes one space).
QString DisplayName(const QString& name);

// A found file's tooltip: its full path, and below it the size in bytes ("5242880 字节"), both
// shown exactly as they are (rich text that escapes them).
QString FoundToolTip(const QByteArray& path, qint64 bytes);
