#pragma once
#include <QString>

// The width of the picture area the progress bar fills, in twips.
constexpr int kProgressAreaTwips = 10095;

// The width of the progress bar in twips: the share of bytes done, or of files done when
// the files hold no bytes at all; never beyond the width of its picture area.
double ProgressTwips(double copiedBytes, double totalBytes, int filesDone, int fileCount);

// The final message: everything written, or how many copies could not be.
QString CopyDoneText(int failed);
