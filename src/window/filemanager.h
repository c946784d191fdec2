#pragma once
#include <QByteArray>

// Opens a folder in the desktop's file manager by its native path: a file URL built from the
// path's bytes, so a folder whose name is not valid UTF-8 still opens. Never through a shell.
void OpenInFileManager(const QByteArray& path);
