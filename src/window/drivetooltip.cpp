/*
 * Builds a drive row's tooltip as plain lines, one field each, with placeholder words for an empty
 * label, model or file system. The joined text is then handed to PlainAsRichText.
 */
#include "window/drivetooltip.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include "window/bytetext.h"
#include "window/plaintext.h"

namespace {
// Sizes are given in InUnits' G unit with two decimals and labelled " GB".
QString Gibibytes(double bytes) { return InUnits(bytes, ByteUnit::G, 2) + QStringLiteral(" GB"); }

QString FileSystemName(const QString& type) {
    if (type == QLatin1String("vfat")) return QStringLiteral("FAT");
    if (type == QLatin1String("exfat")) return QStringLiteral("exFAT");
    if (type == QLatin1String("ntfs")) return QStringLiteral("NTFS");
    // Known UDisks2 type ids get their usual names, an empty type reads as unknown, and any other
    // type is shown as reported.
    return type.isEmpty() ? QCoreApplication::translate("DriveToolTip", "未知") : type;
}

QString SizeText(const RemovableDrive& drive) {
    const QString size = Gibibytes(double(drive.size));
    // A stick whose file system did not answer shows its size with that note and no free space,
    // even when space holds a value.
    if (!drive.responding) return QCoreApplication::translate("DriveToolTip", "%1（无响应）").arg(size);
    const std::optional<DriveSpace>& space = drive.space;
    if (!space) return size;
    const double free = double(space->FreeBytes());
    return QCoreApplication::translate("DriveToolTip", "%1（可用 %2）").arg(size, Gibibytes(free));
}
}  // namespace

QString DriveToolTip(const RemovableDrive& drive, const QString& more) {
    // The two are joined and then trimmed, so a missing vendor or model leaves no stray space, and
    // when both are missing the text reads as unknown.
    const QString model = QStringList{drive.vendor, drive.model}.join(QLatin1Char(' ')).trimmed();
    QStringList lines = {
        QCoreApplication::translate("DriveToolTip", "卷标：%1")
            .arg(drive.label.isEmpty() ? QCoreApplication::translate("DriveToolTip", "（无）") : drive.label),
        QCoreApplication::translate("DriveToolTip", "型号：%1")
            .arg(model.isEmpty() ? QCoreApplication::translate("DriveToolTip", "未知") : model),
        QCoreApplication::translate("DriveToolTip", "容量：%1").arg(SizeText(drive)),
        QCoreApplication::translate("DriveToolTip", "文件系统：%1").arg(FileSystemName(drive.type)),
        QCoreApplication::translate("DriveToolTip", "挂载点：%1").arg(QFile::decodeName(drive.mountPoint)),
        QCoreApplication::translate("DriveToolTip", "设备：%1").arg(drive.device),
    };
    // More goes in as one entry after the fixed lines, with any line breaks it holds.
    if (!more.isEmpty()) lines << more;
    return PlainAsRichText(lines.join(QLatin1Char('\n')));
}
