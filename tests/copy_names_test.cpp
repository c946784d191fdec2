#include <gtest/gtest.h>

#include <map>

#include "copy/copyjob.h"
#include "copy/copyplan.h"
#include "copy/targetnames.h"
#include "fs/filecopy.h"
#include "text/paths.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/slowstick.h"
#include "support/tempfolder.h"
#include "support/waituntil.h"

// Files of one name from different folders meet in one extension folder: which name each
// gets, and what the report says of it.
namespace {

TEST(NumberedName, NumberGoesBeforeTheExtensionAndTheNameStaysWithinALimit) {
    const QByteArray chinese = QByteArray("曲").repeated(84);  // 252 bytes: 3 each
    struct Case {
        QByteArray name;
        int number;
        QByteArray numbered;
    } const cases[] = {
        {"01 前奏.mp3", 2, "01 前奏 (2).mp3"},
        {"01 前奏.mp3", 12, "01 前奏 (12).mp3"},
        {"live.2001.mp3", 3, "live.2001 (3).mp3"},
        {"README", 2, "README (2)"},
        {".hidden", 2, ".hidden (2)"},
        // Cut to 255 bytes, a whole character at a time.
        {chinese + ".mp3", 2, QByteArray("曲").repeated(82) + " (2).mp3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberedName(c.name, c.number), c.numbered) << c.name.constData();
        EXPECT_LE(NumberedName(c.name, c.number).size(), 255);
    }
}

// Copies onto folders standing for sticks, as the window runs them.
class CopyNames : public ::testing::Test {
  protected:
    void AddFile(const QByteArray& rel, const QByteArray& content) {
        sources.WriteFile(rel, content);
        files.push_back({sources.Join(rel), content.size()});
    }
    RemovableDrive Drive(char letter, const QByteArray& rel) {
        sticks.MakeFolder(rel);
        RemovableDrive drive;
        drive.letter = QChar(letter);
        drive.mountPoint = sticks.Join(rel);
        drive.mountDevice = *DeviceOf(drive.mountPoint);
        return drive;
    }
    CopyReport Run(const std::vector<RemovableDrive>& drives) {
        CopyJob job(PlanDriveCopy(files, drives));
        job.Start();
        job.Wait();
        return job.Report();
    }
    QByteArray Src(const QByteArray& rel) const { return sources.Join(rel); }

    TempFolder sources;
    TempFolder sticks;
    std::vector<FoundFile> files;
};

// Six albums each open with "01 前奏.mp3": every song reaches every stick; one ticked twice
// from another folder with the very same bytes is written once.
TEST_F(CopyNames, SameNameFromSeveralFoldersAllLandAndSameBytesLandOnce) {
    AddFile("专辑一/01 前奏.mp3", "first album");
    AddFile("专辑二/01 前奏.mp3", "second album");
    AddFile("精选/01 前奏.mp3", "first album");  // the same song again
    AddFile("专辑三/01 前奏.mp3", "third album");
    AddFile("专辑三/02 歌.mp3", "a song whose name nothing shares");
    const std::vector<RemovableDrive> drives{Drive('E', "e"), Drive('F', "f")};

    const CopyReport report = Run(drives);
    EXPECT_EQ(report.Failed(), 0);
    ASSERT_EQ(report.destinations.size(), 2u);
    for (const RemovableDrive& drive : drives) {
        SCOPED_TRACE(drive.mountPoint.constData());
        const QByteArray mp3 = drive.mountPoint + "/mp3/";
        EXPECT_EQ(EntryNames(mp3),
                  (QList<QByteArray>{"01 前奏 (2).mp3", "01 前奏 (3).mp3", "01 前奏.mp3", "02 歌.mp3"}));
        EXPECT_EQ(ReadBytes(mp3 + "01 前奏.mp3"), "first album");
        EXPECT_EQ(ReadBytes(mp3 + "01 前奏 (2).mp3"), "second album");
        EXPECT_EQ(ReadBytes(mp3 + "01 前奏 (3).mp3"), "third album");
    }
    const DestinationReport& e = report.destinations[0];
    EXPECT_EQ(e.copied, 4);
    EXPECT_TRUE(e.present.empty());
    ASSERT_EQ(e.renamed.size(), 2u);
    EXPECT_EQ(e.renamed[0].source, Src("专辑二/01 前奏.mp3"));
    EXPECT_EQ(e.renamed[0].target, drives[0].mountPoint + "/mp3/01 前奏 (2).mp3");
    EXPECT_EQ(e.renamed[0].sameNameAs, Src("专辑一/01 前奏.mp3"));
    EXPECT_FALSE(e.renamed[0].refusedCharacter);
    EXPECT_EQ(e.renamed[1].source, Src("专辑三/01 前奏.mp3"));
    EXPECT_EQ(e.renamed[1].target, drives[0].mountPoint + "/mp3/01 前奏 (3).mp3");
    ASSERT_EQ(e.duplicates.size(), 1u);
    EXPECT_EQ(e.duplicates[0].source, Src("精选/01 前奏.mp3"));
    EXPECT_EQ(e.duplicates[0].target, drives[0].mountPoint + "/mp3/01 前奏.mp3");
    EXPECT_EQ(e.duplicates[0].writtenFrom, Src("专辑一/01 前奏.mp3"));
}

// What the stick held before is left alone; a numbered name it holds with other bytes is
// passed over, one holding the file's very bytes means the file is there already.
TEST_F(CopyNames, NamesAlreadyOnTheStickAreLeftAloneAndPassedOver) {
    const RemovableDrive drive = Drive('E', "e");
    sticks.WriteFile("e/mp3/song.mp3", "the user's own song");
    sticks.WriteFile("e/mp3/song (2).mp3", "yet another song");
    AddFile("a/song.mp3", "song a");
    AddFile("b/song.mp3", "song b");
    AddFile("c/song.mp3", "yet another song");

    const CopyReport report = Run({drive});
    EXPECT_EQ(report.Failed(), 0);
    const QByteArray mp3 = drive.mountPoint + "/mp3/";
    EXPECT_EQ(EntryNames(mp3), (QList<QByteArray>{"song (2).mp3", "song (3).mp3", "song.mp3"}));
    EXPECT_EQ(ReadBytes(mp3 + "song.mp3"), "the user's own song");
    EXPECT_EQ(ReadBytes(mp3 + "song (2).mp3"), "yet another song");
    EXPECT_EQ(ReadBytes(mp3 + "song (3).mp3"), "song b");
    const DestinationReport& e = report.destinations.at(0);
    EXPECT_EQ(e.copied, 1);
    ASSERT_EQ(e.present.size(), 2u);
    EXPECT_EQ(e.present[0].source, Src("a/song.mp3"));
    EXPECT_EQ(e.present[0].target, mp3 + "song.mp3");
    EXPECT_EQ(e.present[1].source, Src("c/song.mp3"));
    EXPECT_EQ(e.present[1].target, mp3 + "song (2).mp3");
    ASSERT_EQ(e.renamed.size(), 1u);
    EXPECT_EQ(e.renamed[0].target, mp3 + "song (3).mp3");
    EXPECT_EQ(e.renamed[0].sameNameAs, Src("a/song.mp3"));
}

// A second run of the same copy finds every file there, under the name the first gave it,
// and writes nothing; a source file of a numbered name keeps its own.
TEST_F(CopyNames, SameCopyTwiceWritesNothingTheSecondTime) {
    AddFile("a/song.mp3", "a");
    AddFile("b/song.mp3", "b");
    AddFile("c/song (2).mp3", "a file named like a numbered one");
    AddFile("d/song.mp3", "a");
    AddFile("e/song.mp3", "e");
    const RemovableDrive drive = Drive('E', "e");
    const QByteArray mp3 = drive.mountPoint + "/mp3/";

    const CopyReport first = Run({drive});
    EXPECT_EQ(first.Failed(), 0);
    EXPECT_EQ(first.Copied(), 4);
    const QList<QByteArray> names{"song (2) (2).mp3", "song (2).mp3", "song (3).mp3", "song.mp3"};
    ASSERT_EQ(EntryNames(mp3), names);
    EXPECT_EQ(ReadBytes(mp3 + "song (2).mp3"), "b");
    EXPECT_EQ(ReadBytes(mp3 + "song (2) (2).mp3"), "a file named like a numbered one");
    EXPECT_EQ(ReadBytes(mp3 + "song (3).mp3"), "e");

    const CopyReport second = Run({drive});
    EXPECT_EQ(second.Failed(), 0);
    EXPECT_EQ(second.Copied(), 0);
    EXPECT_EQ(second.destinations.at(0).present.size(), 5u) << "each file, the one written once included";
    EXPECT_TRUE(second.destinations[0].renamed.empty());
    EXPECT_TRUE(second.destinations[0].duplicates.empty());
    EXPECT_EQ(EntryNames(mp3), names);
}

// The space check counts what the writer will write: every numbered file, a duplicate once.
TEST_F(CopyNames, SpaceNeededCountsNumberedFilesAndDuplicatesOnce) {
    const RemovableDrive drive = Drive('E', "e");
    TmpfsMount small(drive.mountPoint, "size=1m");
    if (!small.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    AddFile("a/song.mp3", QByteArray(400 << 10, 'a'));
    AddFile("b/song.mp3", QByteArray(400 << 10, 'b'));
    AddFile("c/song.mp3", QByteArray(400 << 10, 'a'));
    AddFile("d/song.mp3", QByteArray(400 << 10, 'd'));

    CopyJob job(PlanDriveCopy(files, {drive}));
    const std::vector<Shortage> shortages = job.Checks().shortages;
    ASSERT_EQ(shortages.size(), 1u);
    EXPECT_EQ(shortages[0].needed, 3 * (400 << 10));
}

// A file that fails at settling is never given as the reason a namesake was left out: the one
// with its bytes fails with it, for the same reason, and the one with other bytes is tried
// under its own numbered name.
TEST_F(CopyNames, DuplicateOfAFileThatFailsAtSettlingFailsWithIt) {
    SlowStick stick(1'000'000);
    REQUIRE_MOUNTED(stick);
    RemovableDrive drive;
    drive.letter = QChar('D');
    drive.mountPoint = stick.Path();
    drive.mountDevice = *DeviceOf(drive.mountPoint);
    AddFile("a/song.mp3", "song");
    AddFile("b/song.mp3", "song");
    AddFile("c/song.mp3", "another song");
    AddFile("d/long.mp3", QByteArray(4 << 20, 'l'));  // being written when the stick is pulled

    CopyJob job(PlanDriveCopy(files, {drive}));
    job.Start();
    // Pulled while the songs wait, written, to be settled: well before a batch is due.
    ASSERT_TRUE(WaitUntil([&] { return job.Progress().bytesDone >= 200 << 10; }, 10000));
    stick.Pull();
    job.Wait();
    const CopyReport report = job.Report();

    const DestinationReport& d = report.destinations.at(0);
    EXPECT_EQ(d.copied, 0);
    EXPECT_TRUE(d.present.empty());
    EXPECT_TRUE(d.duplicates.empty());
    EXPECT_TRUE(d.renamed.empty());
    std::map<QByteArray, std::pair<QByteArray, FailKind>> failed;
    for (const NotCopied& notCopied : d.failed)
        failed[notCopied.source] = {FileNameOf(notCopied.target), notCopied.failure.kind};
    using Failed = std::map<QByteArray, std::pair<QByteArray, FailKind>>;
    EXPECT_EQ(failed, (Failed{{Src("a/song.mp3"), {"song.mp3", FailKind::DriveGone}},
                              {Src("b/song.mp3"), {"song.mp3", FailKind::DriveGone}},
                              {Src("c/song.mp3"), {"song (2).mp3", FailKind::DriveGone}},
                              {Src("d/long.mp3"), {"long.mp3", FailKind::DriveGone}}}));
}

}  // namespace
