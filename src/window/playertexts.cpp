/*
 * Formats the car-stereo warnings shown before a copy and a drive's folder list as translated
 * lines, with counts in Chinese-locale digits and drive letters written as "X:".
 */
#include "window/playertexts.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include "copy/playerchecks.h"

namespace {

// A fixed Chinese locale, so 12345 reads 12,345 whatever the system locale is.
QString Count(int n) { return QLocale(QLocale::Chinese, QLocale::China).toString(n); }

QString DriveName(QChar letter) { return QStringLiteral("%1:").arg(letter); }

}  // namespace

QStringList PlayerLines(const CopyChecks& checks) {
    QStringList lines;
    // One line per crowded folder and one per group of many folders; the limits quoted are the
    // constants kFilesPlayedPerFolder and kFoldersRead, the same for every drive.
    for (const CrowdedFolder& folder : checks.crowded)
        lines << QCoreApplication::translate("CopyTexts",
                                             "%1 的 %2 文件夹将有 %3 个文件，很多车载音响每个文件夹只播放前 %4 个。")
                     .arg(DriveName(folder.letter), QFile::decodeName(folder.folder), Count(folder.files),
                          Count(kFilesPlayedPerFolder));
    for (const ManyFolders& many : checks.manyFolders)
        lines << QCoreApplication::translate("CopyTexts",
                                             "%1 的 %2 文件将分在 %3 个文件夹里，很多车载音响最多只读取 %4 个文件夹。")
                     .arg(DriveName(many.letter), QFile::decodeName(many.folder), Count(many.folders),
                          Count(kFoldersRead));
    // Every unplayed kind goes on one line, joined by the Chinese enumeration comma in the
    // container's order.
    if (!checks.unplayed.empty()) {
        QStringList kinds;
        for (const QByteArray& extension : checks.unplayed) kinds << QString::fromUtf8(extension);
        lines << QCoreApplication::translate("CopyTexts", "%1 文件很多车载音响不能播放。")
                     .arg(kinds.join(QStringLiteral("、")));
    }
    return lines;
}

QString FoldersFilledText(const std::vector<FolderFilled>& folders) {
    QStringList each;
    for (const FolderFilled& folder : folders)
        each << QStringLiteral("%1（%2）").arg(QFile::decodeName(folder.folder), Count(folder.files));
    // An empty list still gives the heading, with nothing after it.
    return QCoreApplication::translate("CopyTexts", "文件夹：%1").arg(each.join(QStringLiteral("、")));
}
