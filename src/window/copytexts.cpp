#include "window/copytexts.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cmath>
#include <cstring>

#include "window/copyprogress.h"
#include "window/stickrow.h"

namespace {

// Hundredths of a G, rounded up or down: a shortfall rounds needs up and room down, so it never
// reads as if the room were enough ("需要 0.00 G").
QString Gibibytes(qint64 bytes, bool up) {
    const double hundredths = double(bytes) * 100 / double(qint64(1) << 30);
    return QString::number((up ? std::ceil(hundredths) : std::floor(hundredths)) / 100, 'f', 2);
}

QString DestinationName(QChar letter, const QByteArray& root) {
    if (!letter.isNull()) return QStringLiteral("%1:").arg(letter);
    return QFile::decodeName(root);
}

QString Line(const QByteArray& source, const QByteArray& target, const QString& why) {
    return QStringLiteral("  %1 → %2：%3").arg(QFile::decodeName(source), QFile::decodeName(target), why);
}

// Why a file got another name: one of this copy's files took its own, or the file system
// refuses a character of it, or both.
QString RenameReason(const Renamed& renamed) {
    QStringList reasons;
    if (renamed.refusedCharacter) reasons << QCoreApplication::translate("CopyTexts", "文件系统不接受名称中的字符");
    if (!renamed.sameNameAs.isEmpty())
        reasons << QCoreApplication::translate("CopyTexts", "与 %1 同名").arg(QFile::decodeName(renamed.sameNameAs));
    return reasons.join(QStringLiteral("；"));
}

}  // namespace

QString FailureText(const Failure& failure) {
    switch (failure.kind) {
        case FailKind::DiskFull:
            return QCoreApplication::translate("CopyTexts", "磁盘已满");
        case FailKind::ReadOnly:
            return QCoreApplication::translate("CopyTexts", "只读");
        case FailKind::DriveGone:
            return QCoreApplication::translate("CopyTexts", "驱动器已拔出或已更换");
        case FailKind::TooLargeForFat32:
            return QCoreApplication::translate("CopyTexts", "文件超过4GB，FAT32无法存放");
        case FailKind::SourceUnreadable:
            return QCoreApplication::translate("CopyTexts", "源文件无法读取");
        case FailKind::SourceChanged:
            return QCoreApplication::translate("CopyTexts", "源文件在复制时被修改");
        case FailKind::NameTooLong:
            return QCoreApplication::translate("CopyTexts", "路径过长");
        case FailKind::NoRoom:
            return QCoreApplication::translate("CopyTexts", "空间不足");
        case FailKind::Mismatch:
            return QCoreApplication::translate("CopyTexts", "校验失败：U盘上的数据与源文件不一致");
        case FailKind::None:
        case FailKind::Other:
            break;
    }
    return QString::fromLocal8Bit(strerror(failure.error));
}

QString ShortageText(const std::vector<Shortage>& shortages) { return SpaceQuestionText(shortages, {}); }

QString SpaceQuestionText(const std::vector<Shortage>& shortages, const std::vector<TooLargeFile>& tooLarge) {
    QStringList lines;
    // A copy goes into one folder or onto drives, never both: a shortage without a letter is the folder's.
    const bool folder = !shortages.empty() && shortages.front().letter.isNull();
    if (!shortages.empty())
        lines << (folder ? QCoreApplication::translate("CopyTexts", "目标文件夹所在的磁盘空间不足：")
                         : QCoreApplication::translate("CopyTexts", "以下驱动器空间不足："));
    for (const Shortage& shortage : shortages)
        lines << QCoreApplication::translate("CopyTexts", "%1 需要 %2 G，可用 %3 G")
                     .arg(DestinationName(shortage.letter, shortage.root), Gibibytes(shortage.needed, true),
                          Gibibytes(shortage.available, false));
    if (!tooLarge.empty()) lines << QCoreApplication::translate("CopyTexts", "以下文件超过4GB，FAT32无法存放：");
    for (const TooLargeFile& file : tooLarge)
        lines << QStringLiteral("%1 %2").arg(DestinationName(file.letter, file.root), QFile::decodeName(file.source));
    lines << QCoreApplication::translate("CopyTexts", "是否仍然复制？");
    return lines.join('\n');
}

QString CopyEndText(const CopyReport& report) {
    if (report.stopped)
        return QCoreApplication::translate("CopyTexts", "复制已停止，已复制%n个文件。", nullptr, report.Copied());
    QStringList lines{CopyDoneText(report.Failed())};
    for (const DestinationReport& destination : report.destinations)
        if (destination.counterfeit)
            lines << DestinationName(destination.letter, destination.root) + QLatin1Char(' ') +
                         QCoreApplication::translate("CopyTexts",
                                                     "该U盘实际容量可能小于标称容量（扩容盘），数据不可靠");
    return lines.join('\n');
}

QStringList ReportLines(const CopyReport& report) {
    QStringList lines;
    // First each drive's own line, so every stick can be checked at a glance.
    for (const DestinationReport& destination : report.destinations) {
        if (destination.letter.isNull()) continue;
        QString name = DestinationName(destination.letter, destination.root);
        if (!destination.label.isEmpty()) name += QLatin1Char(' ') + destination.label;
        lines << name + QStringLiteral("  ") + StickCounts(destination);
    }
    for (const DestinationReport& destination : report.destinations) {
        if (destination.failed.empty() && destination.present.empty() && destination.renamed.empty() &&
            destination.duplicates.empty())
            continue;
        lines << DestinationName(destination.letter, destination.root);
        for (const NotCopied& failed : destination.failed)
            lines << Line(failed.source, failed.target, FailureText(failed.failure));
        for (const Renamed& renamed : destination.renamed)
            lines << QStringLiteral("  ") + QCoreApplication::translate("CopyTexts", "已改名：%1 → %2（%3）")
                                                .arg(QFile::decodeName(renamed.source),
                                                     QFile::decodeName(renamed.target), RenameReason(renamed));
        for (const Duplicate& duplicate : destination.duplicates)
            lines << QStringLiteral("  ") +
                         QCoreApplication::translate("CopyTexts", "内容相同，只写一次：%1 → %2（与 %3 相同）")
                             .arg(QFile::decodeName(duplicate.source), QFile::decodeName(duplicate.target),
                                  QFile::decodeName(duplicate.writtenFrom));
        if (destination.present.empty()) continue;
        lines << QCoreApplication::translate("CopyTexts", "  %n个文件已存在，未覆盖", nullptr,
                                             int(destination.present.size()));
        for (const AlreadyThere& present : destination.present)
            lines << QStringLiteral("    %1 → %2")
                         .arg(QFile::decodeName(present.source), QFile::decodeName(present.target));
    }
    return lines;
}
