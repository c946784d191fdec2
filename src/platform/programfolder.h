#pragma once
#include <QByteArray>

// The folder that holds the running program: Tarn.ini and the category folders live there.
// Native bytes, no trailing "/" (unless it is "/").
QByteArray ProgramFolder();

// Lets tests run the window on a temporary program folder; empty restores the real one.
void SetProgramFolder(const QByteArray& folder);

// Joins a folder and an entry name with "/".
QByteArray JoinPath(const QByteArray& folder, const QByteArray& name);

// A name that stays one entry of the folder it is joined to: not empty, not "." or "..", and
// without "/" or NUL, which would lead out of the folder or cut the path short.
bool IsPlainEntryName(const QByteArray& name);
