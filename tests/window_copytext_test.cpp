#include <gtest/gtest.h>

#include <QString>

#include "support/qtprint.h"
#include "window/copyprogress.h"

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

}  // namespace
