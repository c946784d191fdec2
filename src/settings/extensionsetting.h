#pragma once
#include <QString>

// The extension list the window offers as boxes beyond "mp3": Tarn.ini's 扩展名 in section
// "config", such as ".mp4.3gp.avi", each item after a ".". When the key is absent or empty the
// default list is written there and returned, so that the user finds it to edit.
QString ExtensionList();
