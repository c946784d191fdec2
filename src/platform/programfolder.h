#pragma once
#include <QByteArray>

// The folder that holds the running program: Tarn.ini and the category folders live there.
// Native bytes, no trailing "/" (unless it is "/").
QByteArray ProgramFolder();

// Lets tests run the window on a temporary program folder; empty restores the real one.
void SetProgramFolder(const QByteArray& folder);
