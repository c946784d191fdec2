/*
 * Turns a copy's report, failures and space shortages into the lines the user reads. FailureText
 * maps each failure kind to a fixed message, names the refused character for NameRefused, and
 * otherwise falls back to the errno text. SpaceLines builds the shortage question, which
 * SpaceQuestionText and ShortageText end with the ask. CopyEndText gives the short final message
 * and ReportLines the detailed listing per destination. Every text goes through
 * QCoreApplication::translate, so counts use %n plural forms.
 */
#include "window/copytexts.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <algorithm>

#include "window/bytetext.h"
#include "window/copyprogress.h"
#include "window/errnotext.h"
#include "window/mp3texts.h"
#include "window/playertexts.h"
#include "window/stickrow.h"

namespace {

// A size under a G in tenths of an M, rounded up: what was cleared never reads as nothing.
QString SizeText(qint64 bytes) {
    // The switch falls at 2^30 = 1073741824 bytes: from there on the size gets two decimals in G,
    // and below it one decimal in M.
    if (bytes >= qint64(1) << 30) return InUnits(double(bytes), ByteUnit::G, 2, Rounding::Up) + QStringLiteral(" G");
    return InUnits(double(bytes), ByteUnit::M, 1, Rounding::Up) + QStringLiteral(" M");
}

// A drive is named by its letter and a colon, such as "E:". A folder destination, whose letter is
// null, is named by its root path decoded from the file system's encoding.
QString DestinationName(QChar letter, const QByteArray& root) {
    if (!letter.isNull()) return QStringLiteral("%1:").arg(letter);
    return QFile::decodeName(root);
}

// Indented two spaces under its destination's heading: the source, an arrow, the target, then the
// reason after a full-width colon.
QString Line(const QByteArray& source, const QByteArray& target, const QString& why) {
    return QStringLiteral("  %1 → %2：%3").arg(QFile::decodeName(source), QFile::decodeName(target), why);
}

// Why a file got another name: the file system refuses a character of it, another file had its
// name on the destination, one of this copy's files took it; or several of these.
QString RenameReason(const Renamed& renamed) {
    // Each flag is tested on its own, so one rename may list all three reasons, always in this
    // order.
    QStringList reasons;
    if (renamed.refusedCharacter) reasons << QCoreApplication::translate("CopyTexts", "文件系统不接受名称中的字符");
    if (renamed.nameOnDestination) reasons << QCoreApplication::translate("CopyTexts", "目标位置已有同名的其他文件");
    if (!renamed.sameNameAs.isEmpty())
        reasons << QCoreApplication::translate("CopyTexts", "与 %1 同名").arg(QFile::decodeName(renamed.sameNameAs));
    return reasons.join(QStringLiteral("；"));
}

// The first character of a name that FAT and exFAT never hold, where the name shows one.
QString RefusedCharacterIn(const QByteArray& target) {
    // Only the last path component is checked. With no slash, lastIndexOf gives -1 and mid(0)
    // takes the whole target.
    const QString name = QFile::decodeName(target.mid(target.lastIndexOf('/') + 1));
    for (const QChar c : name) {
        if (QStringLiteral("\"*:<>?\\|").contains(c)) return c;
        // Control characters and DEL have no visible form, so they show as a code point: 0x1f
        // becomes "U+001F" after toUpper.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    }
    // An empty result makes NameRefusedText fall back to the generic refusal.
    return {};
}

QString NameRefusedText(const QByteArray& target) {
    const QString character = RefusedCharacterIn(target);
    if (character.isEmpty()) return QCoreApplication::translate("CopyTexts", "文件系统不接受此文件名");
    return QCoreApplication::translate("CopyTexts", "文件系统不接受文件名中的“%1”").arg(character);
}

// True when at least one failure on this destination is of the given kind; false when the failure
// list is empty.
bool AnyFailed(const DestinationReport& report, FailKind kind) {
    return std::any_of(report.failed.begin(), report.failed.end(),
                       [kind](const NotCopied& failed) { return failed.failure.kind == kind; });
}

// Sums the files already present over all destinations, so a file present on two drives counts
// twice.
int PresentCount(const CopyReport& report) {
    int present = 0;
    for (const DestinationReport& destination : report.destinations) present += int(destination.present.size());
    return present;
}

// What the copy did, in one line: nothing new to write is not a copy done.
QString OutcomeLine(const CopyReport& report) {
    const int present = PresentCount(report);
    // This case applies only when nothing was copied or failed yet something was already there.
    // For example, 0 copied, 0 failed and 5 present gives the nothing-new line with 5, while 0, 0
    // and 0 still reads as a finished copy.
    if (report.Copied() == 0 && report.Failed() == 0 && present > 0)
        return QCoreApplication::translate("CopyTexts", "没有需要复制的新文件（%n个文件已存在）", nullptr, present);
    return CopyDoneText(report.Failed());
}

// A category folder is no drive: one moved away, or whose disk went, while written into says so.
QString FailureAt(const DestinationReport& destination, const NotCopied& failed) {
    // A null letter marks a category folder. For a drive, DriveGone keeps the generic drive-pulled
    // text.
    if (destination.letter.isNull() && failed.failure.kind == FailKind::DriveGone)
        return QCoreApplication::translate("CopyTexts", "文件夹已被移走，或所在的磁盘已不在");
    return FailureText(failed.failure, failed.target);
}

}  // namespace

// Without a target, a NameRefused failure cannot name its character, so it gets the generic
// refusal.
QString FailureText(const Failure& failure) { return FailureText(failure, {}); }

QString FailureText(const Failure& failure, const QByteArray& target) {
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
        case FailKind::ChangedElsewhere:
            return QCoreApplication::translate("CopyTexts", "已被其他程序改动");
        case FailKind::StagingNotFolder:
            return QCoreApplication::translate("CopyTexts",
                                               "U盘根目录下的 .tarn-staging 不是文件夹，请删除或改名后重试");
        case FailKind::NameRefused:
            return NameRefusedText(target);
        case FailKind::Unconvertible:
            return QCoreApplication::translate("CopyTexts", "无法转换：文件已损坏或格式不受支持");
        // None and Other have no message of their own, so they fall through to the text for the
        // failure's errno.
        case FailKind::None:
        case FailKind::Other:
            break;
    }
    return ErrnoText(failure.error);
}

// An empty file list adds no FAT32 heading, which leaves only the shortage lines and the closing
// question.
QString ShortageText(const std::vector<Shortage>& shortages) { return SpaceQuestionText(shortages, {}); }

QString SpaceQuestionText(const std::vector<Shortage>& shortages, const std::vector<TooLargeFile>& tooLarge) {
    QStringList lines = SpaceLines(shortages, tooLarge);
    lines << QCoreApplication::translate("CopyTexts", "是否仍然复制？");
    // Joined with newlines, with the question always as the last line.
    return lines.join('\n');
}

QStringList SpaceLines(const std::vector<Shortage>& shortages, const std::vector<TooLargeFile>& tooLarge) {
    QStringList lines;
    // A copy goes into one folder or onto drives, never both: a shortage without a letter is the folder's.
    const bool folder = !shortages.empty() && shortages.front().letter.isNull();
    // One heading covers all shortages, worded for the folder's disk or for drives according to
    // the first shortage.
    if (!shortages.empty())
        lines << (folder ? QCoreApplication::translate("CopyTexts", "目标文件夹所在的磁盘空间不足：")
                         : QCoreApplication::translate("CopyTexts", "以下驱动器空间不足："));
    // The needed space rounds up and the available space rounds down, both to two decimals in G,
    // so the shown shortage is never understated.
    for (const Shortage& shortage : shortages)
        lines << QCoreApplication::translate("CopyTexts", "%1 需要 %2 G，可用 %3 G")
                     .arg(DestinationName(shortage.letter, shortage.root),
                          InUnits(double(shortage.needed), ByteUnit::G, 2, Rounding::Up),
                          InUnits(double(shortage.available), ByteUnit::G, 2, Rounding::Down));
    // The FAT32 heading appears only when there are such files, and always after all the shortage
    // lines.
    if (!tooLarge.empty()) lines << QCoreApplication::translate("CopyTexts", "以下文件超过4GB，FAT32无法存放：");
    for (const TooLargeFile& file : tooLarge)
        lines << QStringLiteral("%1 %2").arg(DestinationName(file.letter, file.root), QFile::decodeName(file.source));
    return lines;
}

QString CopyEndText(const CopyReport& report) {
    // A stopped copy reports only how many files were copied, and skips every other line below.
    if (report.stopped)
        return QCoreApplication::translate("CopyTexts", "复制已停止，已复制%n个文件。", nullptr, report.Copied());
    QStringList lines;
    // A stick pulled out mid-copy comes first: it is what the user did and must undo.
    for (const DestinationReport& destination : report.destinations)
        if (!destination.letter.isNull() && AnyFailed(destination, FailKind::DriveGone))
            lines << QCoreApplication::translate("CopyTexts", "驱动器%1已拔出，%n个文件未复制", nullptr,
                                                 int(destination.failed.size()))
                         .arg(DestinationName(destination.letter, destination.root));
    // The outcome line follows any pulled-drive lines and comes before whatever Mp3EndLines adds.
    lines << OutcomeLine(report);
    lines << Mp3EndLines(report);
    for (const DestinationReport& destination : report.destinations) {
        const QString name = DestinationName(destination.letter, destination.root) + QLatin1Char(' ');
        // Because of the else, a destination gets at most one health line: the counterfeit warning
        // wins over the mismatch warning.
        if (destination.counterfeit)
            lines << name + QCoreApplication::translate("CopyTexts",
                                                        "该U盘实际容量可能小于标称容量（扩容盘），数据不可靠");
        else if (AnyFailed(destination, FailKind::Mismatch))
            lines << name + QCoreApplication::translate("CopyTexts", "U盘读回的数据与写入的不一致，U盘可能已损坏");
    }
    return lines.join('\n');
}

QStringList ReportLines(const CopyReport& report) {
    QStringList lines;
    // First each drive's own line, so every stick can be checked at a glance.
    for (const DestinationReport& destination : report.destinations) {
        // Folders have no letter, so they get no summary line here and appear only in the detail
        // part below.
        if (destination.letter.isNull()) continue;
        QString name = DestinationName(destination.letter, destination.root);
        if (!destination.label.isEmpty()) name += QLatin1Char(' ') + destination.label;
        lines << name + QStringLiteral("  ") + StickCounts(destination);
        if (!destination.folders.empty()) lines << QStringLiteral("  ") + FoldersFilledText(destination.folders);
    }
    for (const DestinationReport& destination : report.destinations) {
        // A destination with nothing to list gets no heading. If all are skipped and no drive was
        // listed above, the result is empty.
        if (destination.failed.empty() && destination.present.empty() && destination.renamed.empty() &&
            destination.duplicates.empty() && destination.cleared == 0)
            continue;
        lines << DestinationName(destination.letter, destination.root);
        // cleared is a byte count of leftover temporary files, shown through SizeText.
        if (destination.cleared > 0)
            lines << QStringLiteral("  ") +
                         QCoreApplication::translate("CopyTexts", "已清除上次中断的复制留下的临时文件 %1")
                             .arg(SizeText(destination.cleared));
        for (const NotCopied& failed : destination.failed)
            lines << Line(failed.source, failed.target, FailureAt(destination, failed));
        for (const Renamed& renamed : destination.renamed)
            lines << QStringLiteral("  ") + QCoreApplication::translate("CopyTexts", "已改名：%1 → %2（%3）")
                                                .arg(QFile::decodeName(renamed.source),
                                                     QFile::decodeName(renamed.target), RenameReason(renamed));
        for (const Duplicate& duplicate : destination.duplicates)
            lines << QStringLiteral("  ") +
                         QCoreApplication::translate("CopyTexts", "内容相同，只写一次：%1 → %2（与 %3 相同）")
                             .arg(QFile::decodeName(duplicate.source), QFile::decodeName(duplicate.target),
                                  QFile::decodeName(duplicate.writtenFrom));
        // Present files come last, under their count line, each indented four spaces so they nest
        // beneath it.
        if (destination.present.empty()) continue;
        lines << QCoreApplication::translate("CopyTexts", "  %n个文件已存在，未覆盖", nullptr,
                                             int(destination.present.size()));
        for (const AlreadyThere& present : destination.present)
            lines << QStringLiteral("    %1 → %2")
                         .arg(QFile::decodeName(present.source), QFile::decodeName(present.target));
    }
    return lines;
}
