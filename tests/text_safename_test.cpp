/*
 * Checks that SafeEntryName replaces what Windows file systems refuse, keeps everything else, and
 * changes nothing on a second pass; then checks the FAT32 size limit at its edge.
 */
#include <gtest/gtest.h>

#include "support/qtprint.h"
#include "text/safename.h"

namespace {

TEST(SafeEntryName, ReplacesWhatWindowsFileSystemsRefuseAndKeepsTheRest) {
    const struct {
        QByteArray name;
        QByteArray safe;
    } cases[] = {
        {"song.mp3", "song.mp3"},
        {"周杰伦 - 晴天.mp3", "周杰伦 - 晴天.mp3"},
        {"a.b.c", "a.b.c"},
        {".hidden", ".hidden"},
        {"What? Why: \"Now\" <live> *1* a\\b|c.mp3", "What？ Why： ＂Now＂ ＜live＞ ＊1＊ a＼b｜c.mp3"},
        {"tab\there\x01.mp3", "tab_here_.mp3"},
        {"trailing. . ", "trailing"},
        {"mp3 ", "mp3"},
        {"...", "_"},
        {"\xb8\xe8.mp3", "\xb8\xe8.mp3"},  // not UTF-8: bytes pass as they are
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SafeEntryName(c.name), c.safe) << c.name.constData();
        EXPECT_EQ(SafeEntryName(c.safe), c.safe) << "a safe name never changes: " << c.safe.constData();
    }
}

TEST(Fat32Limit, FourGibibytesAndMoreDoNotFit) {
    // The limit is exactly 4 GiB: one byte less fits, 4 << 30 does not, and 4383 MiB is past it.
    EXPECT_FALSE(TooLargeForFat32((qint64(4) << 30) - 1));
    EXPECT_TRUE(TooLargeForFat32(qint64(4) << 30));
    EXPECT_TRUE(TooLargeForFat32(qint64(4383) << 20));
}

}  // namespace
