// The vfat slot-order stick must list a folder as Linux's vfat driver would hold it, or the
// play-order tests that stand on it prove nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/vfatstick.h"

namespace {

// Each step is one call on the mounted stick; a step returns 0 or the errno it failed with.
int Make(const QByteArray& path) {
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    close(fd);
    return 0;
}

int Rename(const QByteArray& from, const QByteArray& to, unsigned flags = 0) {
    return renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), flags) == 0 ? 0 : errno;
}

QList<QByteArray> Numbered(std::initializer_list<int> numbers, const char* suffix = ".mp3") {
    QList<QByteArray> names;
    for (const int n : numbers) names << QByteArray::number(n) + suffix;
    return names;
}

TEST(VfatStickTest, NewEntriesTakeTheFirstFreeSlotsFromTheFolderStart) {
    VfatStick stick;
    REQUIRE_MOUNTED(stick);
    const QByteArray d = stick.Path();
    ASSERT_EQ(mkdir((d + "/mp3").constData(), 0755), 0);
    for (const QByteArray& name : Numbered({1, 2, 3, 4})) ASSERT_EQ(Make(d + "/mp3/" + name), 0);
    EXPECT_EQ(stick.Order("mp3"), Numbered({1, 2, 3, 4}));

    ASSERT_EQ(unlink((d + "/mp3/2.mp3").constData()), 0);
    ASSERT_EQ(Make(d + "/mp3/5.mp3"), 0);
    EXPECT_EQ(stick.Order("mp3"), Numbered({1, 5, 3, 4})) << "a freed slot is taken first";

    // "3.mp3" frees two slots; a 14-character name needs three, so it goes to the end, and a
    // short name then still fits the hole.
    ASSERT_EQ(unlink((d + "/mp3/3.mp3").constData()), 0);
    const QByteArray longName = "abcdefghij.mp3";
    ASSERT_EQ(Make(d + "/mp3/" + longName), 0);
    ASSERT_EQ(Make(d + "/mp3/6.mp3"), 0);
    EXPECT_EQ(stick.Order("mp3"), (QList<QByteArray>{"1.mp3", "5.mp3", "6.mp3", "4.mp3", longName}));

    // An all-uppercase 8.3 name takes one slot, so two of them fill a hole of "x.mp3".
    ASSERT_EQ(unlink((d + "/mp3/5.mp3").constData()), 0);
    ASSERT_EQ(Make(d + "/mp3/A.MP3"), 0);
    ASSERT_EQ(Make(d + "/mp3/B.MP3"), 0);
    ASSERT_EQ(Make(d + "/mp3/C.MP3"), 0);
    EXPECT_EQ(stick.Order("mp3"), (QList<QByteArray>{"1.mp3", "A.MP3", "B.MP3", "6.mp3", "4.mp3", longName, "C.MP3"}));
}

TEST(VfatStickTest, ChineseNamesTakeASlotPerThirteenCharactersPlusOne) {
    VfatStick stick;
    REQUIRE_MOUNTED(stick);
    const QByteArray d = stick.Path();
    // 13 UTF-16 units: two slots, as "a.mp3"; 14 units: three.
    const QByteArray thirteen = "一二三四五六七八九.mp3";
    const QByteArray fourteen = "一二三四五六七八九十.mp3";
    for (const QByteArray& name : {QByteArray("a.mp3"), QByteArray("b.mp3"), QByteArray("c.mp3")})
        ASSERT_EQ(Make(d + "/" + name), 0);
    ASSERT_EQ(unlink((d + "/b.mp3").constData()), 0);
    ASSERT_EQ(Make(d + "/" + fourteen), 0);
    ASSERT_EQ(Make(d + "/" + thirteen), 0);
    EXPECT_EQ(stick.Order(""), (QList<QByteArray>{"a.mp3", thirteen, "c.mp3", fourteen}));
}

// What Tarn once did: each file written under a temporary name in the folder, then renamed in
// one batch. A rename adds before it frees, so the first name lands after the others.
TEST(VfatStickTest, RenamesAddBeforeTheyFreeSoTemporariesScrambleTheOrder) {
    VfatStick stick;
    REQUIRE_MOUNTED(stick);
    const QByteArray d = stick.Path();
    ASSERT_EQ(Make(d + "/.tarn-0123456789abcdef.lock"), 0);
    for (int i = 1; i <= 12; ++i) ASSERT_EQ(Make(d + "/.tarn-0123456789abcdef-" + QByteArray::number(i) + ".part"), 0);
    for (int i = 1; i <= 12; ++i)
        ASSERT_EQ(Rename(d + "/.tarn-0123456789abcdef-" + QByteArray::number(i) + ".part",
                         d + "/" + QByteArray::number(i) + ".mp3", RENAME_NOREPLACE),
                  0);
    ASSERT_EQ(unlink((d + "/.tarn-0123456789abcdef.lock").constData()), 0);
    EXPECT_EQ(stick.Order(""), Numbered({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1}));

    // A rename onto a taken name keeps that name's place.
    ASSERT_EQ(Make(d + "/new.mp3"), 0);
    ASSERT_EQ(Rename(d + "/new.mp3", d + "/5.mp3"), 0);
    EXPECT_EQ(stick.Order(""), Numbered({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1}));
}

TEST(VfatStickTest, MovesBetweenFoldersAndChangesBehindItsBackAreKept) {
    VfatStick stick;
    REQUIRE_MOUNTED(stick);
    const QByteArray d = stick.Path();
    ASSERT_EQ(mkdir((d + "/stage").constData(), 0755), 0);
    ASSERT_EQ(mkdir((d + "/mp3").constData(), 0755), 0);
    for (const int n : {3, 1, 2}) ASSERT_EQ(Make(d + "/stage/" + QByteArray::number(n) + ".mp3"), 0);
    for (const int n : {1, 2, 3})
        ASSERT_EQ(Rename(d + "/stage/" + QByteArray::number(n) + ".mp3", d + "/mp3/" + QByteArray::number(n) + ".mp3"),
                  0);
    EXPECT_EQ(stick.Order("mp3"), Numbered({1, 2, 3}));
    EXPECT_TRUE(stick.Order("stage").isEmpty());

    // A folder renamed keeps its order; one laid out in the backing folder is listed too.
    ASSERT_EQ(Rename(d + "/mp3", d + "/music"), 0);
    EXPECT_EQ(stick.Order("music"), Numbered({1, 2, 3}));
    unlink((stick.BackingPath() + "/music/2.mp3").constData());
    ASSERT_EQ(Make(stick.BackingPath() + "/music/4.mp3"), 0);
    EXPECT_EQ(stick.Order("music"), Numbered({1, 4, 3}));
}

TEST(VfatStickTest, RefusesRenameFlagsAndLinksWhenAskedAndJournalsWhatItDoes) {
    VfatStick stick({.refuseRenameFlags = true, .refuseLink = true});
    REQUIRE_MOUNTED(stick);
    const QByteArray d = stick.Path();
    ASSERT_EQ(Make(d + "/a"), 0);
    EXPECT_EQ(Rename(d + "/a", d + "/b", RENAME_NOREPLACE), EINVAL);
    EXPECT_EQ(link((d + "/a").constData(), (d + "/b").constData()) == 0 ? 0 : errno, EPERM);
    const int fd = open((d + "/a").constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fsync(fd), 0);
    close(fd);
    EXPECT_EQ(Rename(d + "/a", d + "/b"), 0);
    const int folder = open(d.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    EXPECT_EQ(fsync(folder), 0);
    close(folder);
    ASSERT_EQ(mkfifo((d + "/pipe").constData(), 0644), 0);
    EXPECT_EQ(stick.Journal(), (QList<QByteArray>{"create /a", "refused-rename /a /b", "refused-link /a /b", "fsync /a",
                                                  "rename /a /b", "fsyncdir /", "mknod /pipe"}));
    EXPECT_EQ(stick.Order(""), (QList<QByteArray>{"pipe", "b"})) << "the pipe took the slots the rename freed";
}

}  // namespace
