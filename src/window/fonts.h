#pragma once
#include <QFont>

// "宋体" where it is installed, else a CJK font whose Latin digits are fixed-width,
// so that the columns of found rows line up.
QFont SongFont(double pointSize);
