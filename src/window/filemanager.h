#pragma once
#include <QByteArray>

// Opens a folder in the desktop's file manager by its native path: a file URL built from the
// path's bytes, so a folder whose name is not valid UTF-8 still opens. Never through a shell.
// Where the desktop has nothing to open it with, a message says so.
void OpenInFileManager(const QByteArray& path);
