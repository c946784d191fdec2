/*
 * Tests a copy run that writes planned source files either into one category folder or into a
 * folder per extension on each listed drive. The fixture builds the plan: it writes sources under
 * src/, adds each one to the file list, and keeps totalBytes equal to their sum. It then records
 * the three hooks RunCopy calls. These are a yield before each drive target, a status carrying the
 * target path, and a progress pair after each file. RunCopy returns the count of file writes that
 * failed, and the tests compare it with what lands on disk.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>

#include "copy/copyplan.h"
#include "copy/copyrun.h"
#include "platform/filecopy.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"

namespace {

// Runs a copy and records what it tells the window.
class CopyRunTest : public ::testing::Test {
  protected:
    // The relative path may contain subfolders, so two sources can share a file name and still be
    // planned as separate files.
    QByteArray Source(const QByteArray& rel, const QByteArray& content) {
        temp.WriteFile("src/" + rel, content);
        return temp.Join("src/" + rel);
    }
    void AddFile(const QByteArray& rel, const QByteArray& content) {
        // Keeping totalBytes in step with the list lets tests compare the last progress entry
        // against it.
        plan.files.push_back({Source(rel, content), content.size()});
        plan.totalBytes += content.size();
    }
    RemovableDrive Drive(char letter, const QByteArray& rel) {
        temp.MakeFolder(rel);
        RemovableDrive drive;
        drive.letter = QChar(letter);
        drive.mountPoint = temp.Join(rel);
        // The folder is made first so DeviceOf is asked about a path that exists; the result is
        // dereferenced without a check.
        drive.mountDevice = *DeviceOf(drive.mountPoint);
        return drive;
    }
    int Run() {
        // The three lambdas are given by position, so their order must match the CopyHooks fields:
        // yield, status, then progress.
        const CopyHooks hooks{
            [this] {
            ++yields;
            // The counter is bumped before onYield runs, so a test that checks yields == 3 acts at
            // the third yield.
            if (onYield) onYield();
            },
            [this](const QByteArray& target) { statuses.append(QFile::decodeName(target)); },
            [this](qint64 copied, int done) {
            progress.push_back({copied, done});
        },
            };
        return RunCopy(plan, hooks);
    }

    TempFolder temp;
    CopyPlan plan;
    std::function<void()> onYield;
    int yields = 0;
    QStringList statuses;
    std::vector<std::pair<qint64, int>> progress;  // bytes and files done, after each file
};

TEST_F(CopyRunTest, CategoryFolderGetsEveryFileOnceAndKeepsWhatIsThere) {
    temp.MakeFolder("流行金曲");
    temp.WriteFile("流行金曲/old.mp3", "already here");
    plan.toFolder = true;
    plan.folder = temp.Join("流行金曲");
    AddFile("a/song.mp3", "first song");
    AddFile("b/song.mp3", "another song of the same name");
    AddFile("old.mp3", "would replace");
    AddFile("c/\xb8\xe8.mp3", "gbk name");

    EXPECT_EQ(Run(), 0) << "present targets are not failures";
    EXPECT_EQ(ReadBytes(*plan.folder + "/song.mp3"), "first song");
    EXPECT_EQ(ReadBytes(*plan.folder + "/old.mp3"), "already here");
    EXPECT_EQ(ReadBytes(*plan.folder + "/\xb8\xe8.mp3"), "gbk name");
    EXPECT_EQ(EntryNames(*plan.folder), (QList<QByteArray>{"old.mp3", "song.mp3", "\xb8\xe8.mp3"}));
    EXPECT_EQ(yields, 0);
    EXPECT_TRUE(statuses.isEmpty());
    ASSERT_EQ(progress.size(), 4u) << "the bar is drawn after every file, skipped ones included";
    // "first song" is 10 bytes, so after the first file the pair is 10 bytes and 1 file done.
    EXPECT_EQ(progress[0], (std::pair<qint64, int>{10, 1}));
    // The four contents are 10, 29, 13 and 8 bytes, so the last entry is 60 bytes and 4 files.
    EXPECT_EQ(progress.back(), (std::pair<qint64, int>{plan.totalBytes, 4}));
}

TEST_F(CopyRunTest, FilesThatCannotBeWrittenAreCounted) {
    plan.toFolder = true;
    plan.folder = temp.Join("gone");  // the category folder was removed after it was listed
    AddFile("a.mp3", "a");
    AddFile("b.mp3", "b");
    // The folder does not exist, so each of the two files fails.
    EXPECT_EQ(Run(), 2);

    temp.MakeFolder("cat");
    plan.folder = temp.Join("cat");
    plan.files.push_back({temp.Join("src/deleted-after-search.mp3"), 5});
    // The plan now holds three files; a and b copy into cat, and only the source that was never
    // written fails.
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(EntryNames(*plan.folder), (QList<QByteArray>{"a.mp3", "b.mp3"}));
}

TEST_F(CopyRunTest, ManyFilesSpanSeveralFlushesAndStillSkipRepeatedNames) {
    plan.toFolder = true;
    temp.MakeFolder("cat");
    plan.folder = temp.Join("cat");
    // Names 0 to 2099 are all distinct, so only the added later/0.mp3 repeats one, and the first
    // 0.mp3 keeps its bytes.
    for (int i = 0; i < 2100; ++i) AddFile("many/" + QByteArray::number(i) + ".mp3", QByteArray::number(i));
    AddFile("later/0.mp3", "same name as the first, in a later flush");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(EntryNames(*plan.folder).size(), 2100);
    EXPECT_EQ(ReadBytes(*plan.folder + "/0.mp3"), "0");
    EXPECT_EQ(ReadBytes(*plan.folder + "/2099.mp3"), "2099");
}

TEST_F(CopyRunTest, DrivesGetEveryFileInItsExtensionFolder) {
    plan.drives = {Drive('E', "e"), Drive('F', "f")};
    temp.WriteFile("f/mp3/kept.mp3", "on the stick before");
    AddFile("Song.MP3", "upper-case extension");
    AddFile("x/kept.mp3", "would replace");
    AddFile("y/a.mp3", "a");
    AddFile("noextension", "n");

    EXPECT_EQ(Run(), 0);
    for (const QByteArray& drive : {QByteArray("e"), QByteArray("f")}) {
        SCOPED_TRACE(drive.constData());
        EXPECT_EQ(ReadBytes(temp.Join(drive + "/MP3/Song.MP3")), "upper-case extension");
        EXPECT_EQ(ReadBytes(temp.Join(drive + "/mp3/a.mp3")), "a");
        EXPECT_EQ(ReadBytes(temp.Join(drive + "/noextension/noextension")), "n");
    }
    EXPECT_EQ(ReadBytes(temp.Join("e/mp3/kept.mp3")), "would replace");
    EXPECT_EQ(ReadBytes(temp.Join("f/mp3/kept.mp3")), "on the stick before");
    EXPECT_EQ(EntryNames(temp.Join("f/mp3")), (QList<QByteArray>{"a.mp3", "kept.mp3"}));
    // Four files times two drives gives eight yields.
    EXPECT_EQ(yields, 8) << "one yield before each drive target";
    EXPECT_EQ(statuses.first(), QFile::decodeName(temp.Join("e/MP3/Song.MP3")));
    EXPECT_EQ(statuses[1], QFile::decodeName(temp.Join("f/MP3/Song.MP3")));
    ASSERT_EQ(progress.size(), 4u) << "bytes count once per file, after all its drives";
    // 20 is the length of "upper-case extension", counted once even though it went to both drives.
    EXPECT_EQ(progress[0].first, 20);
}

TEST_F(CopyRunTest, WhatCannotGoToADriveIsCountedPerFileAndDrive) {
    RemovableDrive gone;  // pulled since it was listed: its mount folder is no more
    gone.letter = QChar('G');
    gone.mountPoint = temp.Join("g");
    plan.drives = {Drive('E', "e"), gone, Drive('F', "f")};
    temp.WriteFile("f/mp4", "a file where the extension folder would be");
    AddFile("a.mp3", "a");
    AddFile("b.mp4", "b");
    AddFile("c.mp4", "c");

    // Three files to the drive that did not resolve, two .mp4 files to F.
    EXPECT_EQ(Run(), 5);
    // E is untouched by the failures on G and F and gets both extension folders.
    EXPECT_EQ(EntryNames(temp.Join("e")), (QList<QByteArray>{"mp3", "mp4"}));
    EXPECT_EQ(EntryNames(temp.Join("f")), (QList<QByteArray>{"mp3", "mp4"}));
    EXPECT_EQ(ReadBytes(temp.Join("f/mp4")), "a file where the extension folder would be");
    EXPECT_EQ(ReadBytes(temp.Join("f/mp3/a.mp3")), "a");
}

TEST_F(CopyRunTest, ExtensionFolderThatIsALinkIsNotFollowed) {
    plan.drives = {Drive('E', "e")};
    temp.MakeFolder("off-the-stick");
    // The extension folder on E is a link that points off the drive; the copy into it counts as
    // one failure.
    ASSERT_EQ(symlink(temp.Join("off-the-stick").constData(), temp.Join("e/mp3").constData()), 0);
    AddFile("a.mp3", "a");
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(EntryNames(temp.Join("off-the-stick")).isEmpty());
}

TEST_F(CopyRunTest, StickPulledDuringTheCopyGetsNothingMore) {
    temp.MakeFolder("e");
    TmpfsMount stick(temp.Join("e"), "size=4m");
    // Without a real mount there is no device to pull, so the test is skipped.
    if (!stick.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    plan.drives = {Drive('E', "e"), Drive('F', "f")};
    AddFile("a.mp3", "a");
    AddFile("b.mp3", "b");
    AddFile("c.mp3", "c");
    // Pulled while the second file is on its way to it; the mount folder stays behind.
    onYield = [&] {
        // Yields come per drive target in order: a to E, a to F, then b to E. The third yield
        // therefore falls just before b goes to E.
        if (yields == 3) stick.Unmount();
    };

    EXPECT_EQ(Run(), 3) << "b and c to E, and a to E too: it never reached the device for good";
    // After the unmount, E is the bare mount folder, and it stays empty.
    EXPECT_TRUE(EntryNames(temp.Join("e")).isEmpty()) << "nothing is written into the bare mount folder";
    EXPECT_EQ(EntryNames(temp.Join("f/mp3")), (QList<QByteArray>{"a.mp3", "b.mp3", "c.mp3"}));
}

}  // namespace
