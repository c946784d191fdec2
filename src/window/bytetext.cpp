/*
 * Turns byte counts into the window's size texts in binary units, either at a fixed unit through
 * InUnits or with the unit chosen by FormatSize.
 */
#include "window/bytetext.h"

#include <cmath>

QString InUnits(double bytes, ByteUnit unit, int decimals, Rounding rounding) {
    // The enum value is the power of two: M is 20, so unitBytes is 1048576.
    const double unitBytes = std::ldexp(1.0, int(unit));
    if (rounding == Rounding::Nearest) return QString::number(bytes / unitBytes, 'f', decimals);
    const double scale = std::pow(10.0, decimals);
    // Example: 1.234 M with 2 decimals rounded Up gives scaled 123.4, ceil 124, and so "1.24".
    const double scaled = bytes * scale / unitBytes;
    return QString::number((rounding == Rounding::Up ? std::ceil(scaled) : std::floor(scaled)) / scale, 'f', decimals);
}

QString FormatFixed2(double x) { return QString::number(x, 'f', 2); }

QString FormatSize(double bytes) {
    QString core;
    // The comparisons are strict, so exactly 1024 bytes reads "1024 B" and exactly 1048576 reads
    // "1024.00 K".
    if (bytes > 1073741824.0)
        core = InUnits(bytes, ByteUnit::G, 2) + QStringLiteral(" G");
    else if (bytes > 1048576.0)
        core = InUnits(bytes, ByteUnit::M, 2) + QStringLiteral(" M");
    else if (bytes > 1024.0)
        core = InUnits(bytes, ByteUnit::K, 2) + QStringLiteral(" K");
    else
        core = QString::number(bytes, 'f', 0) + QStringLiteral(" B");
    // Right-aligned in a field of nine, then three spaces; never cut a longer core.
    return core.rightJustified(9, QLatin1Char(' ')) + QStringLiteral("   ");
}
