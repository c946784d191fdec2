#include <gtest/gtest.h>

#include <QString>

#include "support/qtprint.h"
#include "copy/destination.h"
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

}  // namespace
