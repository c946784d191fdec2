#pragma once
#include <QString>

#include "drives/drives.h"

// A drive row such as "E:\(3.52G / 7.45G)": free space in whole mebibytes up to 1024, else in
// gibibytes, then the total in gibibytes. A drive whose space cannot be read shows "E:\(0M / 0.00G)",
// one whose file system did not answer "E:\(无响应)".
QString DriveRowText(const RemovableDrive& drive);
