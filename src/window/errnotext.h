#pragma once
#include <QString>

// A system error as the user reads it: the common ones in Tarn's own words, the rest as the
// system words them.
QString ErrnoText(int error);
