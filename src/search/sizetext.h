#pragma once
#include <QString>

// Format(x, "0.00"): two decimals, at least one integer digit, "." as separator.
QString FormatFixed2(double x);

// A byte count as a 12-character size text such as "   5.00 M   ". A core longer than
// nine characters keeps all its digits, so the text is then longer than 12.
QString FormatSize(double bytes);
