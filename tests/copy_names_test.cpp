#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>

#include "copy/copyjob.h"
#include "copy/copyplan.h"
#include "copy/targetnames.h"
#include "fs/filecopy.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/slowstick.h"
#include "support/tempfolder.h"
#include "support/waituntil.h"
#include "text/paths.h"

// Files of one name from different folders meet in one extension folder: which name each
// gets, and what the report says of it.
namespace {

// All this process has read, cached or not (its threads' included), as the kernel counts it.
qint64 BytesReadByThisProcess() {
    std::ifstream io("/proc/self/io");
    std::string field;
    qint64 value = 0;
    while (io >> field >> value)
        if (field == "rchar:") return value;
    return -1;
}

TEST(NumberedFileName, NumberGoesBeforeTheExtensionAndTheNameStaysWithinALimit) {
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
        EXPECT_EQ(NumberedFileName(c.name, c.number), c.numbered) << c.name.constData();
        EXPECT_LE(NumberedFileName(c.name, c.number).size(), 255);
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

// What the stick held before is left alone. A file of the copy whose name another file holds
// there takes the next free number; one there already, under its own name or a numbered one,
// is present.
TEST_F(CopyNames, NamesAlreadyOnTheStickAreLeftAloneAndPassedOver) {
    const RemovableDrive drive = Drive('E', "e");
    sticks.WriteFile("e/mp3/song.mp3", "the user's own song");
    sticks.WriteFile("e/mp3/song (2).mp3", "yet another song");
    AddFile("a/song.mp3", "song a");
    AddFile("b/song.mp3", "song b");
    AddFile("c/song.mp3", "yet another song");
    AddFile("d/song.mp3", "the user's own song");

    const CopyReport report = Run({drive});
    EXPECT_EQ(report.Failed(), 0);
    const QByteArray mp3 = drive.mountPoint + "/mp3/";
    EXPECT_EQ(EntryNames(mp3), (QList<QByteArray>{"song (2).mp3", "song (3).mp3", "song (4).mp3", "song.mp3"}));
    EXPECT_EQ(ReadBytes(mp3 + "song.mp3"), "the user's own song");
    EXPECT_EQ(ReadBytes(mp3 + "song (2).mp3"), "yet another song");
    EXPECT_EQ(ReadBytes(mp3 + "song (3).mp3"), "song a");
    EXPECT_EQ(ReadBytes(mp3 + "song (4).mp3"), "song b");
    const DestinationReport& e = report.destinations.at(0);
    EXPECT_EQ(e.copied, 2);
    ASSERT_EQ(e.present.size(), 2u);
    EXPECT_EQ(e.present[0].source, Src("c/song.mp3"));
    EXPECT_EQ(e.present[0].target, mp3 + "song (2).mp3");
    EXPECT_EQ(e.present[1].source, Src("d/song.mp3"));
    EXPECT_EQ(e.present[1].target, mp3 + "song.mp3");
    ASSERT_EQ(e.renamed.size(), 2u);
    EXPECT_EQ(e.renamed[0].target, mp3 + "song (3).mp3");
    EXPECT_TRUE(e.renamed[0].nameOnDestination);
    EXPECT_TRUE(e.renamed[0].sameNameAs.isEmpty());
    EXPECT_EQ(e.renamed[1].target, mp3 + "song (4).mp3");
    EXPECT_EQ(e.renamed[1].sameNameAs, Src("a/song.mp3"));
}

// A second copy brings album B's "01 Intro.mp3" onto a stick that holds album A's: it lands
// beside it under the next number, and is said to be renamed for the file on the stick. Run
// again, the copy finds it there and writes nothing.
TEST_F(CopyNames, SongOfAnotherAlbumWithANameOnTheStickLandsNumberedAndOnlyOnce) {
    const RemovableDrive drive = Drive('E', "e");
    const QByteArray mp3 = drive.mountPoint + "/mp3/";
    AddFile("A/01 Intro.mp3", "album A opens");
    ASSERT_EQ(Run({drive}).Copied(), 1);
    files.clear();
    AddFile("B/01 Intro.mp3", "album B opens");

    const CopyReport second = Run({drive});
    EXPECT_EQ(second.Failed(), 0);
    EXPECT_EQ(second.Copied(), 1);
    EXPECT_TRUE(second.destinations.at(0).present.empty());
    EXPECT_EQ(EntryNames(mp3), (QList<QByteArray>{"01 Intro (2).mp3", "01 Intro.mp3"}));
    EXPECT_EQ(ReadBytes(mp3 + "01 Intro.mp3"), "album A opens");
    EXPECT_EQ(ReadBytes(mp3 + "01 Intro (2).mp3"), "album B opens");
    ASSERT_EQ(second.destinations[0].renamed.size(), 1u);
    EXPECT_EQ(second.destinations[0].renamed[0].source, Src("B/01 Intro.mp3"));
    EXPECT_EQ(second.destinations[0].renamed[0].target, mp3 + "01 Intro (2).mp3");
    EXPECT_TRUE(second.destinations[0].renamed[0].nameOnDestination);

    struct stat before;
    ASSERT_EQ(lstat((mp3 + "01 Intro (2).mp3").constData(), &before), 0);
    const CopyReport third = Run({drive});
    EXPECT_EQ(third.Copied(), 0);
    EXPECT_EQ(third.Failed(), 0);
    EXPECT_EQ(third.destinations.at(0).present.size(), 1u);
    EXPECT_EQ(EntryNames(mp3), (QList<QByteArray>{"01 Intro (2).mp3", "01 Intro.mp3"}));
    struct stat after;
    ASSERT_EQ(lstat((mp3 + "01 Intro (2).mp3").constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written again";
}

// Whether the file under a song's name on the stick is that song: the same size and
// modification time (as a copy carries it over), or else the same bytes. Only then it is
// there already; any other file keeps its name and the song takes the next number.
TEST_F(CopyNames, FileUnderTheSongsNameIsTheSongOnlyWhenSizeAndTimeOrBytesAgree) {
    constexpr time_t kSongTime = 1'600'000'000;
    struct Case {
        const char* what;
        QByteArray onStick;
        time_t stickTime;
        bool present;
    } const cases[] = {
        {"the same bytes, another time", "the song itself", kSongTime + 3600, true},
        {"the same size and time", "the song's twin", kSongTime, true},
        {"the same size, another time", "the song's twin", kSongTime + 1, false},
        {"another size, the same time", "a longer song than this", kSongTime, false},
    };
    char letter = 'E';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.clear();
        const QByteArray rel = QByteArray(1, letter);
        const RemovableDrive drive = Drive(letter++, rel);
        sticks.WriteFile(rel + "/mp3/song.mp3", c.onStick);
        const QByteArray onStick = drive.mountPoint + "/mp3/song.mp3";
        const struct timespec stickTimes[2] = {{c.stickTime, 0}, {c.stickTime, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, onStick.constData(), stickTimes, 0), 0);
        AddFile(rel + "/song.mp3", "the song itself");
        const struct timespec songTimes[2] = {{kSongTime, 0}, {kSongTime, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Src(rel + "/song.mp3").constData(), songTimes, 0), 0);

        const CopyReport report = Run({drive});
        EXPECT_EQ(report.Failed(), 0);
        EXPECT_EQ(report.destinations.at(0).present.size(), c.present ? 1u : 0u);
        EXPECT_EQ(report.Copied(), c.present ? 0 : 1);
        EXPECT_EQ(ReadBytes(onStick), c.onStick) << "what the stick held is left alone";
        EXPECT_EQ(EntryNames(drive.mountPoint + "/mp3"),
                  c.present ? QList<QByteArray>{"song.mp3"} : (QList<QByteArray>{"song (2).mp3", "song.mp3"}));
    }
}

// Namesakes of one size are told apart by a digest of each, read once: a hundred
// "track01.mp3" of 64 KiB that differ only in their last bytes are read a few times each in
// all, not once for every earlier namesake. The two with the same bytes are written once.
TEST_F(CopyNames, NamesakesOfOneSizeAreReadAFewTimesEachNotOncePerNamesake) {
    constexpr int kTracks = 100;
    constexpr qsizetype kBytes = 64 << 10;
    for (int i = 0; i < kTracks; ++i) {
        QByteArray content(kBytes, 'x');
        content.replace(kBytes - 8, 8, QByteArray::number(i).rightJustified(8, '0'));
        AddFile("cd" + QByteArray::number(i) + "/track01.mp3", content);
    }
    AddFile("again/track01.mp3", ReadBytes(Src("cd7/track01.mp3")));
    const RemovableDrive drive = Drive('E', "e");

    const qint64 readBefore = BytesReadByThisProcess();
    const CopyReport report = Run({drive});
    const qint64 read = BytesReadByThisProcess() - readBefore;
    EXPECT_EQ(report.Failed(), 0);
    EXPECT_EQ(report.Copied(), kTracks);
    ASSERT_EQ(report.destinations.at(0).duplicates.size(), 1u);
    EXPECT_EQ(report.destinations[0].duplicates[0].writtenFrom, Src("cd7/track01.mp3"));
    EXPECT_EQ(EntryNames(drive.mountPoint + "/mp3").size(), kTracks);
    EXPECT_EQ(ReadBytes(drive.mountPoint + "/mp3/track01 (100).mp3"), ReadBytes(Src("cd99/track01.mp3")));
    EXPECT_LE(read, 4 * (kTracks + 1) * kBytes) << "bytes read, against " << (kTracks + 1) * kBytes << " in all";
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
