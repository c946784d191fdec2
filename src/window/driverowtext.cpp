#include "window/driverowtext.h"

#include <QCoreApplication>
#include <cmath>

#include "window/bytetext.h"

namespace {
constexpr double kMebibyte = 1048576.0;
constexpr double kGibibyte = 1073741824.0;

QString FreeText(const DriveSpace& space) {
    // Computed in this order and rounded half to even, so the rows match the defined figures.
    const double mebibytes = std::nearbyint(double(space.freeBlocks) / kMebibyte * double(space.blockBytes));
    if (mebibytes > 1024) return FormatFixed2(mebibytes / 1024) + QStringLiteral("G / ");
    return QString::number(qint64(mebibytes)) + QStringLiteral("M / ");
}

QString TotalText(const DriveSpace& space) {
    return FormatFixed2(double(space.totalBlocks) / kGibibyte * double(space.blockBytes)) + QStringLiteral("G)");
}
}  // namespace

QString DriveRowText(const RemovableDrive& drive) {
    const QString head = drive.letter + QStringLiteral(":\\(");
    if (!drive.responding) return head + QCoreApplication::translate("DriveRowText", "无响应") + QLatin1Char(')');
    const DriveSpace shown = drive.space.value_or(DriveSpace{});  // nothing free of nothing
    return head + FreeText(shown) + TotalText(shown);
}
