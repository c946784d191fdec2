#pragma once
#include <QByteArray>

// The folder that holds Tarn.ini and the category folders. A portable copy keeps them beside
// itself; an installed one (see ProgramFolderFor) in $XDG_DATA_HOME/Tarn, made on first use.
// Native bytes, no trailing "/" (unless it is "/").
QByteArray ProgramFolder();

// The program folder for an executable that runs from executableFolder: that folder itself,
// unless it lies under /usr or the user cannot write it; then $XDG_DATA_HOME/Tarn
// ($HOME/.local/share/Tarn when XDG_DATA_HOME is unset or not absolute). Makes nothing.
QByteArray ProgramFolderFor(const QByteArray& executableFolder);

// Lets tests run the window on a temporary program folder; empty restores the real one.
void SetProgramFolder(const QByteArray& folder);
