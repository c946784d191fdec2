#include <gtest/gtest.h>

#include "search/seenfiles.h"

namespace {

// What a search lists is decided here: a file found again is passed over, and nothing else.
TEST(SeenFiles, EachFileOnceAndNoOtherPassedOver) {
    struct Case {
        dev_t device;
        ino_t inode;
        bool isNew;
        const char* why;
    };
    const Case cases[] = {
        {1, 42, true, "first seen"},
        {1, 42, false, "the same file again (a second name, an overlapping root)"},
        {2, 42, true, "the same inode number on another file system is another file"},
        {2, 42, false, "and is seen once too"},
        {1, 0, true, "an unknown inode is never taken for another file"},
        {1, 0, true, "not even for another unknown one"},
    };
    SeenFiles seen;
    for (const Case& c : cases) EXPECT_EQ(seen.Insert(c.device, c.inode), c.isNew) << c.why;
}

// Many files, as a large tree gives them in runs of numbers: every one is new once and seen
// after, also once the table has grown many times.
TEST(SeenFiles, KeepsEveryFileAcrossGrowth) {
    SeenFiles seen;
    constexpr ino_t kFiles = 300000;
    size_t fresh = 0;
    for (ino_t inode = 1; inode <= kFiles; ++inode) fresh += seen.Insert(7, inode * 4096);
    EXPECT_EQ(fresh, size_t(kFiles));
    size_t again = 0;
    for (ino_t inode = 1; inode <= kFiles; ++inode) again += seen.Insert(7, inode * 4096);
    EXPECT_EQ(again, 0u);
    EXPECT_TRUE(seen.Insert(7, 4096 * kFiles + 1));
}

}  // namespace
