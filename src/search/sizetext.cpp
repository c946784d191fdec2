#include "search/sizetext.h"

QString FormatFixed2(double x) { return QString::number(x, 'f', 2); }

QString FormatSize(double bytes) {
    QString core;
    if (bytes > 1073741824.0)
        core = FormatFixed2(bytes / 1073741824.0) + QStringLiteral(" G");
    else if (bytes > 1048576.0)
        core = FormatFixed2(bytes / 1048576.0) + QStringLiteral(" M");
    else if (bytes > 1024.0)
        core = FormatFixed2(bytes / 1024.0) + QStringLiteral(" K");
    else
        core = QString::number(bytes, 'f', 0) + QStringLiteral(" B");
    // Right-aligned in a field of nine, then three spaces; never cut a longer core.
    return core.rightJustified(9, QLatin1Char(' ')) + QStringLiteral("   ");
}
