#pragma once
#include <QString>

// Sizes as the window shows them. Units are binary: a K is 1024 bytes, an M 1024 K, a G 1024 M.
// Every size text of the window is made here or from InUnits.

enum class ByteUnit { B = 0, K = 10, M = 20, G = 30 };
enum class Rounding { Nearest, Up, Down };

// bytes in unit with that many decimals, "." as separator: InUnits(1.5 * 2^30, G, 2) is "1.50".
// Up and Down round at the last decimal shown: a shortfall rounds what is needed up and the room
// down, so that it never reads as if the room were enough.
QString InUnits(double bytes, ByteUnit unit, int decimals, Rounding rounding = Rounding::Nearest);

// Format(x, "0.00"): two decimals, at least one integer digit, "." as separator.
QString FormatFixed2(double x);

// A byte count as a 12-character size text such as "   5.00 M   " (found rows, the status line).
// A core longer than nine characters keeps all its digits, so the text is then longer than 12.
QString FormatSize(double bytes);
