#pragma once
#include <QByteArray>
#include <utility>

// Native paths as bytes: the one place that joins, splits and names them.

// Joins a folder and an entry name with "/".
QByteArray JoinPath(const QByteArray& folder, const QByteArray& name);

// The folder and the entry name of a path; the name is empty when the path ends in "/".
std::pair<QByteArray, QByteArray> SplitPath(const QByteArray& path);

// The last component of a path.
QByteArray FileNameOf(const QByteArray& path);

// The text after the last "." of a name, or the whole name when it has none.
QByteArray ExtensionOf(const QByteArray& name);

// A name that stays one entry of the folder it is joined to: not empty, not "." or "..", and
// without "/" or NUL, which would lead out of the folder or cut the path short.
bool IsPlainEntryName(const QByteArray& name);
