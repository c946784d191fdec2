#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cerrno>

#include "copy/destination.h"
#include "support/qtprint.h"
#include "window/copyprogress.h"
#include "window/copytexts.h"

namespace {

TEST(CopyProgress, WidthFollowsBytesOrFilesAndStaysInsideThePicture) {
    struct Case {
        double copied, total;
        int done, count;
        double twips;
    } const cases[] = {
        {0, 100, 0, 2, 0},       {25, 100, 1, 2, 2523.75},
        {100, 100, 2, 2, 10095}, {150, 100, 2, 2, 10095},  // never wider than the picture area
        {0, 0, 1, 4, 2523.75},                             // only empty files: the share of files done
        {0, 0, 4, 4, 10095},     {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ProgressTwips(c.copied, c.total, c.done, c.count), c.twips)
            << c.copied << "/" << c.total << " bytes, " << c.done << "/" << c.count << " files";
}

TEST(CopyProgress, FinalMessageTellsHowManyFailed) {
    EXPECT_EQ(CopyDoneText(0), QStringLiteral("复制完成！"));
    EXPECT_EQ(CopyDoneText(1), QStringLiteral("复制完成，其中1个文件复制失败！"));
    EXPECT_EQ(CopyDoneText(12), QStringLiteral("复制完成，其中12个文件复制失败！"));
}

// Hundredths of a G; what is needed rounds up and what is free rounds down, so a shortfall
// always reads as one.
TEST(CopyProgress, SpaceQuestionNamesEachDriveShort) {
    constexpr qint64 G = qint64(1) << 30, M = qint64(1) << 20;
    struct Case {
        qint64 needed, available;
        const char* line;
    } const cases[] = {
        {G * 9 / 2, G * 13 / 4, "E: 需要 4.50 G，可用 3.25 G"},
        {M * 9 / 5, M * 9 / 10, "E: 需要 0.01 G，可用 0.00 G"},
        {G * 3205 / 1000, G * 3204 / 1000, "E: 需要 3.21 G，可用 3.20 G"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortageText({{QChar('E'), "/media/e", c.needed, c.available}}),
                  QStringLiteral("以下驱动器空间不足：\n%1\n是否仍然复制？").arg(QString::fromUtf8(c.line)));
    EXPECT_EQ(
        ShortageText({{QChar('E'), "/media/e", G, 0}, {QChar(), "/home/u/流行金曲", G, 0}}),
        QStringLiteral("以下驱动器空间不足：\nE: 需要 1.00 G，可用 0.00 G\n/home/u/流行金曲 需要 1.00 G，可用 0.00 G\n"
                       "是否仍然复制？"));
}

// The details say of each file what became of it at each destination; the headline counts
// only the failures, not the files renamed, written once or already there.
TEST(CopyReportText, DetailsSayWhatBecameOfEachFile) {
    DestinationReport stick;
    stick.letter = QChar('E');
    stick.root = "/media/e";
    stick.copied = 3;
    stick.failed = {{"/m/a/big.mp3", "/media/e/mp3/big.mp3", {FailKind::DiskFull, ENOSPC}}};
    stick.renamed = {
        {"/m/b/01 前奏.mp3", "/media/e/mp3/01 前奏 (2).mp3", false, "/m/a/01 前奏.mp3"},
        {"/m/a/你好吗?.mp3", "/media/e/mp3/你好吗？.mp3", true, {}},
        {"/m/c/你好吗?.mp3", "/media/e/mp3/你好吗？ (2).mp3", true, "/m/a/你好吗?.mp3"},
    };
    stick.duplicates = {{"/m/精选/01 前奏.mp3", "/media/e/mp3/01 前奏.mp3", "/m/a/01 前奏.mp3"}};
    stick.present = {{"/m/a/old.mp3", "/media/e/mp3/old.mp3"}, {"/m/d/x.mp3", "/media/e/mp3/x (2).mp3"}};
    DestinationReport untouched;  // everything written under its own name: nothing to tell
    untouched.letter = QChar('F');
    untouched.label = QStringLiteral("MUSIC");
    untouched.copied = 5;
    untouched.verified = 5;
    CopyReport report{{stick, untouched}, false};

    EXPECT_EQ(
        ReportLines(report),
        (QStringList{
            QStringLiteral("E:  已复制 3，已存在 2，失败 1，已校验 0"),
            QStringLiteral("F: MUSIC  已复制 5，已存在 0，失败 0，已校验 5"),
            QStringLiteral("E:"),
            QStringLiteral("  /m/a/big.mp3 → /media/e/mp3/big.mp3：磁盘已满"),
            QStringLiteral("  已改名：/m/b/01 前奏.mp3 → /media/e/mp3/01 前奏 (2).mp3（与 /m/a/01 前奏.mp3 同名）"),
            QStringLiteral("  已改名：/m/a/你好吗?.mp3 → /media/e/mp3/你好吗？.mp3（文件系统不接受名称中的字符）"),
            QStringLiteral("  已改名：/m/c/你好吗?.mp3 → /media/e/mp3/你好吗？ (2).mp3"
                           "（文件系统不接受名称中的字符；与 /m/a/你好吗?.mp3 同名）"),
            QStringLiteral(
                "  内容相同，只写一次：/m/精选/01 前奏.mp3 → /media/e/mp3/01 前奏.mp3（与 /m/a/01 前奏.mp3 相同）"),
            QStringLiteral("  2个文件已存在，未覆盖"),
            QStringLiteral("    /m/a/old.mp3 → /media/e/mp3/old.mp3"),
            QStringLiteral("    /m/d/x.mp3 → /media/e/mp3/x (2).mp3"),
        }));
    EXPECT_EQ(CopyEndText(report), QStringLiteral("复制完成，其中1个文件复制失败！"));
    report.destinations[0].failed.clear();
    EXPECT_EQ(CopyEndText(report), QStringLiteral("复制完成！"));
}

// A file that read back wrong, or was left out for want of room, is a failure with its reason;
// a counterfeit stick is named under the headline, which then never reads plain "复制完成！".
TEST(CopyReportText, ChecksThatFailAreNamedAndCounted) {
    EXPECT_EQ(FailureText({FailKind::Mismatch, 0}), QStringLiteral("校验失败：U盘上的数据与源文件不一致"));
    EXPECT_EQ(FailureText({FailKind::NoRoom, 0}), QStringLiteral("空间不足"));
    DestinationReport fake;
    fake.letter = QChar('G');
    fake.copied = 4;
    fake.verified = 4;
    fake.counterfeit = true;
    fake.failed = {{"/m/a.mp3", "/media/g/mp3/a.mp3", {FailKind::Mismatch, 0}}};
    DestinationReport good;
    good.letter = QChar('H');
    good.copied = 5;
    CopyReport report{{fake, good}, false};
    EXPECT_EQ(
        CopyEndText(report),
        QStringLiteral("复制完成，其中1个文件复制失败！\nG: 该U盘实际容量可能小于标称容量（扩容盘），数据不可靠"));
    report.destinations[0].failed.clear();
    EXPECT_NE(CopyEndText(report), QStringLiteral("复制完成！")) << "a counterfeit stick is never a plain success";
}

// The headline says what happened, before any count: nothing new to write is not a copy
// done, a stick pulled out is named with what it did not get, and a stick that reads back
// wrong without another file's bytes is said to read wrong, not to be counterfeit.
TEST(CopyReportText, HeadlineSaysWhatHappened) {
    const auto stick = [](char letter, int copied, std::vector<NotCopied> failed, int present) {
        DestinationReport report;
        report.letter = QChar(letter);
        report.root = "/media/" + QByteArray(1, letter);
        report.copied = copied;
        report.failed = std::move(failed);
        for (int i = 0; i < present; ++i) report.present.push_back({"/m/a.mp3", report.root + "/mp3/a.mp3"});
        return report;
    };
    const NotCopied pulled{"/m/b.mp3", "/media/E/mp3/b.mp3", {FailKind::DriveGone, EIO}};
    const NotCopied misread{"/m/b.mp3", "/media/E/mp3/b.mp3", {FailKind::Mismatch, 0}};
    const NotCopied changed{"/m/b.mp3", "/media/E/mp3/b.mp3", {FailKind::ChangedElsewhere, 0}};
    struct Case {
        const char* what;
        std::vector<DestinationReport> sticks;
        QString headline;
    } const cases[] = {
        {"every file there",
         {stick('E', 0, {}, 3), stick('F', 0, {}, 33)},
         QStringLiteral("没有需要复制的新文件（36个文件已存在）")},
        {"some new", {stick('E', 1, {}, 3)}, QStringLiteral("复制完成！")},
        {"nothing to copy at all", {stick('E', 0, {}, 0)}, QStringLiteral("复制完成！")},
        {"a stick pulled out",
         {stick('E', 1, {pulled, pulled}, 0), stick('F', 3, {}, 0)},
         QStringLiteral("驱动器E:已拔出，2个文件未复制\n复制完成，其中2个文件复制失败！")},
        {"a stick that reads wrong",
         {stick('E', 2, {misread}, 0)},
         QStringLiteral("复制完成，其中1个文件复制失败！\nE: U盘读回的数据与写入的不一致，U盘可能已损坏")},
        {"a song another program changed",
         {stick('E', 2, {changed}, 0)},
         QStringLiteral("复制完成，其中1个文件复制失败！")},
    };
    for (const Case& c : cases) EXPECT_EQ(CopyEndText({c.sticks, false}), c.headline) << c.what;
}

// Each new reason a file was not written, or was written under another name, in its line.
TEST(CopyReportText, DetailsNameTheNewReasons) {
    DestinationReport stick;
    stick.letter = QChar('E');
    stick.root = "/media/e";
    stick.copied = 1;
    stick.failed = {
        {"/m/a.mp3", "/media/e/mp3/a.mp3", {FailKind::ChangedElsewhere, 0}},
        {"/m/b.mp3", "/media/e/mp3/b.mp3", {FailKind::StagingNotFolder, ENOTDIR}},
        {"/m/c|d.mp3", "/media/e/mp3/c|d.mp3", {FailKind::NameRefused, EINVAL}},
        {"/m/歌.mp3", "/media/e/mp3/歌.mp3", {FailKind::NameRefused, EPERM}},
    };
    stick.renamed = {{"/m/B/01 Intro.mp3", "/media/e/mp3/01 Intro (2).mp3", false, {}, true}};
    stick.cleared = qint64(231) << 20;
    EXPECT_EQ(
        ReportLines({{stick}, false}).mid(1),
        (QStringList{
            QStringLiteral("E:"),
            QStringLiteral("  已清除上次中断的复制留下的临时文件 231.0 M"),
            QStringLiteral("  /m/a.mp3 → /media/e/mp3/a.mp3：已被其他程序改动"),
            QStringLiteral(
                "  /m/b.mp3 → /media/e/mp3/b.mp3：U盘根目录下的 .tarn-staging 不是文件夹，请删除或改名后重试"),
            QStringLiteral("  /m/c|d.mp3 → /media/e/mp3/c|d.mp3：文件系统不接受文件名中的“|”"),
            QStringLiteral("  /m/歌.mp3 → /media/e/mp3/歌.mp3：文件系统不接受此文件名"),
            QStringLiteral("  已改名：/m/B/01 Intro.mp3 → /media/e/mp3/01 Intro (2).mp3（目标位置已有同名的其他文件）"),
        }));
}

}  // namespace
