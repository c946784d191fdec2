// Folders already on the disk taken in as categories: a link in the program folder, and only
// the link goes when one is taken off the list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <expected>

#include "categories/addedfolders.h"
#include "categories/categoryfolders.h"
#include "categories/folderlook.h"
#include "settings/programfolder.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"

namespace {
// The names of the categories as the list shows them.
QList<QByteArray> ListCategoryFolders() {
    QList<QByteArray> names;
    for (const Category& category : LookAtCategories(kFolderLookTimeoutMs)) names.append(category.name);
    return names;
}

class AddedFoldersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        disk.MakeFolder("Tarn");
        SetProgramFolder(program);
    }
    void TearDown() override { SetProgramFolder({}); }

    // The name it was listed under, or "refused" with the kind.
    static QByteArray Add(const QByteArray& folder) {
        const auto added = AddExistingFolder(folder);
        if (!added) return "refused " + QByteArray::number(int(added.error().kind)) + ' ' + added.error().listedAs;
        return added->name;
    }
    static QByteArray Refused(AddRefusal kind, const QByteArray& listedAs = {}) {
        return "refused " + QByteArray::number(int(kind)) + ' ' + listedAs;
    }

    TempFolder disk;
    const QByteArray program = disk.Join("Tarn");
};

TEST_F(AddedFoldersTest, AFolderIsListedUnderItsOwnNameAsALinkAndNothingIsCopied) {
    disk.WriteFile("Music/Album/01.mp3", "one");
    EXPECT_EQ(Add(disk.Join("Music/Album")), "Album");
    EXPECT_EQ(ListCategoryFolders(), QList<QByteArray>{"Album"});
    EXPECT_TRUE(IsAddedFolder("Album"));
    EXPECT_EQ(AddedFolderTarget("Album"), disk.Join("Music/Album"));
    struct stat info {};
    ASSERT_EQ(lstat(disk.Join("Tarn/Album").constData(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(EntryNames(disk.Join("Tarn/Album")), QList<QByteArray>{"01.mp3"});  // seen through the link
}

// The path as a file manager may hand it: a trailing "/", "." and ".." parts, a link on the way.
TEST_F(AddedFoldersTest, TheLinkLeadsToTheFolderItselfAndIsNamedAsTheUserKnowsIt) {
    disk.MakeFolder("Music/老歌");
    symlink(disk.Join("Music").constData(), disk.Join("Shortcut").constData());
    const struct {
        QByteArray given;
        QByteArray name;
    } cases[] = {
        {disk.Join("Music/老歌/"), "老歌"},
        {disk.Join("Music/老歌/."), "老歌"},
        {disk.Join("Music/老歌/.."), "Music"},
        {disk.Join("Shortcut"), "Shortcut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        EXPECT_EQ(Add(c.given), c.name);
        const QByteArray target = AddedFolderTarget(c.name);
        EXPECT_EQ(target, c.name == "老歌" ? disk.Join("Music/老歌") : disk.Join("Music"));
        RemoveAddedFolder(c.name);
    }
}

// Another folder of the same name is numbered; the name is cut short, never inside a character,
// where the number would make it longer than a name can be.
TEST_F(AddedFoldersTest, ATakenNameGetsANumber) {
    const QByteArray longName = QByteArray("a") + QString(84, QChar(u'歌')).toUtf8();  // 253 bytes
    for (const QByteArray& place : {QByteArray("one"), QByteArray("two"), QByteArray("three")}) {
        disk.MakeFolder(place + "/Music");
        disk.MakeFolder(place + '/' + longName);
    }
    disk.WriteFile("Tarn/Songs/x.mp3");
    disk.MakeFolder("else/Songs");
    EXPECT_EQ(Add(disk.Join("one/Music")), "Music");
    EXPECT_EQ(Add(disk.Join("two/Music")), "Music (2)");
    EXPECT_EQ(Add(disk.Join("three/Music")), "Music (3)");
    EXPECT_EQ(Add(disk.Join("else/Songs")), "Songs (2)");  // a category folder of the program's own
    EXPECT_EQ(Add(disk.Join("one/" + longName)), longName);
    const QByteArray second = Add(disk.Join("two/" + longName));
    EXPECT_EQ(second, "a" + QString(83, QChar(u'歌')).toUtf8() + " (2)");  // 250 bytes before the number
    EXPECT_LE(second.size(), 255);
    EXPECT_EQ(ListCategoryFolders().size(), 7);
}

TEST_F(AddedFoldersTest, WhatCannotBeACategoryIsRefusedWithTheReason) {
    disk.WriteFile("song.mp3");
    disk.MakeFolder("Tarn/老歌");
    disk.MakeFolder("Music/Inner");
    disk.MakeFolder("Tarn/老歌/CD1");
    disk.MakeFolder("Lib/Rock");
    ASSERT_EQ(Add(disk.Join("Music")), "Music");
    ASSERT_EQ(Add(disk.Join("Lib/Rock")), "Rock");
    const QList<QByteArray> before = EntryNames(program);
    const struct {
        QByteArray folder;
        QByteArray result;
    } cases[] = {
        {disk.Join("song.mp3"), Refused(AddRefusal::NotAFolder)},
        {disk.Join("gone"), Refused(AddRefusal::NotAFolder)},
        {"/", Refused(AddRefusal::NoName)},
        {program, Refused(AddRefusal::ProgramFolder)},
        {program + "/", Refused(AddRefusal::ProgramFolder)},
        {program + "/老歌", Refused(AddRefusal::AlreadyListed, "老歌")},
        {disk.Join("Music"), Refused(AddRefusal::AlreadyListed, "Music")},
        // Folders that overlap a category: the search would find their files twice.
        {program + "/老歌/CD1", Refused(AddRefusal::InsideProgram)},
        {disk.Path(), Refused(AddRefusal::HoldsProgram)},
        {disk.Join("Music/Inner"), Refused(AddRefusal::InsideCategory, "Music")},
        {disk.Join("Lib"), Refused(AddRefusal::HoldsCategory, "Rock")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(Add(c.folder), c.result);
        EXPECT_EQ(EntryNames(program), before);
    }
}

TEST_F(AddedFoldersTest, AProgramFolderThatTakesNoLinkGivesTheSystemsReason) {
    disk.MakeFolder("Music");
    TmpfsMount readOnly(program, "size=1m", true);
    if (!readOnly.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    const auto added = AddExistingFolder(disk.Join("Music"));
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(added.error().kind, AddRefusal::NotMade);
    EXPECT_EQ(added.error().error, EROFS);
}

// Taking a folder off the list removes the link and nothing it leads to; a category folder of
// the program's own is never removed this way.
TEST_F(AddedFoldersTest, RemovingTakesOnlyTheLink) {
    disk.WriteFile("Music/Album/01.mp3", "one");
    disk.WriteFile("Tarn/老歌/02.mp3", "two");
    ASSERT_EQ(Add(disk.Join("Music")), "Music");
    EXPECT_FALSE(IsAddedFolder("老歌"));

    EXPECT_TRUE(RemoveAddedFolder("Music").has_value());
    EXPECT_EQ(ListCategoryFolders(), QList<QByteArray>{"老歌"});
    EXPECT_EQ(ReadBytes(disk.Join("Music/Album/01.mp3")), "one");

    for (const QByteArray& name : {QByteArray("老歌"), QByteArray("Music"), QByteArray(".."), QByteArray()}) {
        SCOPED_TRACE(name.toStdString());
        const std::expected<void, RemoveFailure> removed = RemoveAddedFolder(name);
        ASSERT_FALSE(removed.has_value());
        EXPECT_EQ(removed.error().kind, RemoveRefusal::NotAnAddedFolder);
    }
    EXPECT_EQ(ReadBytes(disk.Join("Tarn/老歌/02.mp3")), "two");
    EXPECT_EQ(ReadBytes(disk.Join("Music/Album/01.mp3")), "one");
}
// An added folder is the folder on the file system it was taken in on: once its path leads to
// another (the stick unmounted, its empty mount point left), it is listed as elsewhere. One
// taken in before Tarn kept the file system (a bare link) is held to the one it is on when seen.
TEST_F(AddedFoldersTest, AFolderOnAnotherFileSystemNowIsListedAsElsewhere) {
    disk.MakeFolder("stick");
    TmpfsMount stick(disk.Join("stick"), "size=1m");
    if (!stick.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    disk.MakeFolder("stick/Music");
    disk.MakeFolder("stick/Old");
    disk.MakeFolder("Tarn/老歌");
    ASSERT_EQ(Add(disk.Join("stick/Music")), "Music");
    ASSERT_EQ(symlink(disk.Join("stick/Old").constData(), disk.Join("Tarn/Old").constData()), 0);
    const auto states = [] {
        QList<QByteArray> listed;
        for (const Category& c : LookAtCategories(kFolderLookTimeoutMs))
            listed << c.name + (c.state == CategoryState::Ready ? "" : " elsewhere");
        return listed;
    };
    EXPECT_EQ(states(), (QList<QByteArray>{"老歌", "Music", "Old"}));

    stick.Unmount();
    disk.MakeFolder("stick/Music");
    EXPECT_EQ(states(), (QList<QByteArray>{"老歌", "Music elsewhere", "Old elsewhere"}));
    EXPECT_EQ(WhereCategoryIs("Music"), disk.Join("stick/Music"));

    // Taken off the list and in again, it is the folder there now.
    EXPECT_TRUE(RemoveAddedFolder("Music").has_value());
    EXPECT_EQ(Add(disk.Join("stick/Music")), "Music");
    EXPECT_EQ(states(), (QList<QByteArray>{"老歌", "Music", "Old elsewhere"}));
}
}  // namespace
