/*
 * Copies onto mounted FAT32 and exFAT images and checks both the report and the bytes on the
 * image. Each test writes source files into a TempFolder and has FakeUdisks list the image as a
 * drive. It then finds that drive through RemovableDrives and runs a CopyJob from PlanDriveCopy
 * over all the recorded files. Files land in a folder named after their extension, such as "mp3"
 * or "mkv". The FakeUdisks instance is one object for the whole process, so it is reset before
 * each test, and a loop that lists several images resets it again on each pass.
 */
#include <gtest/gtest.h>

#include "copy/copyjob.h"
#include "drives/drives.h"
#include "fs/filecopy.h"
#include "support/fakeudisks.h"
#include "support/fatimage.h"
#include "support/filefixtures.h"
#include "support/listdrives.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "support/windowcontrols.h"

// Copies onto real FAT32 and exFAT file systems, listed as sticks by the UDisks2 stand-in.
namespace {

class FatCopy : public ::testing::Test {
  protected:
    // Without this reset, drives added by an earlier test would still be listed, and Listed could
    // match a stale entry.
    void SetUp() override { fake.Reset(); }

    // Records the file with its content length as its size, so the plan's sizes match the disk;
    // "fits", for example, is planned as 4 bytes.
    void AddFile(const QByteArray& rel, const QByteArray& content) {
        sources.WriteFile(rel, content);
        files.push_back({sources.Join(rel), content.size()});
    }
    // Registers the image as "sdb" with its mount point and file system type, then takes the drive
    // back from RemovableDrives by mount point, so it carries whatever that listing fills in. If
    // the drive is missing, the test is marked failed and goes on with an empty drive.
    RemovableDrive Listed(const FatImage& image) {
        fake.AddDrive({.name = QStringLiteral("sdb"), .mountPoint = image.Path(), .idType = image.IdType()});
        for (const RemovableDrive& drive : RemovableDrives())
            if (drive.mountPoint == image.Path()) return drive;
        ADD_FAILURE() << "the stick is not listed";
        return {};
    }
    // Plans every recorded file to this one drive; Start and then Wait must both return before
    // Report is read.
    CopyReport Run(const RemovableDrive& drive) {
        CopyJob job(PlanDriveCopy(files, {drive}));
        job.Start();
        job.Wait();
        return job.Report();
    }

    FakeUdisks& fake = FakeUdisks::Instance();
    TempFolder sources;
    std::vector<FoundFile> files;
};

// Refused before a byte is written: the stick is not filled with 4 GiB first.
TEST_F(FatCopy, FileOfFourGibibytesIsNotAttemptedOnFat32) {
    // 80 << 20 is an 80 MiB image.
    FatImage stick(FatKind::Fat32, 80 << 20);
    REQUIRE_MOUNTED(stick);
    // The file is sparse, so the 4 GiB takes no real space in the source folder.
    sources.MakeSized("film.mkv", qint64(4) << 30);  // sparse
    // The shift is done on a qint64 because 4 << 30 does not fit in a 32-bit int.
    files.push_back({sources.Join("film.mkv"), qint64(4) << 30});
    AddFile("song.mp3", "fits");

    const CopyReport report = Run(Listed(stick));
    ASSERT_EQ(report.destinations.size(), 1u);
    ASSERT_EQ(report.destinations[0].failed.size(), 1u);
    EXPECT_EQ(report.destinations[0].failed[0].failure.kind, FailKind::TooLargeForFat32);
    // The failure names the target the file would have had, even though nothing was written there.
    EXPECT_EQ(report.destinations[0].failed[0].target, stick.Path() + "/mkv/film.mkv");
    EXPECT_EQ(report.destinations[0].copied, 1);
    EXPECT_TRUE(EntryNames(stick.Path() + "/mkv").isEmpty());
    EXPECT_EQ(ReadBytes(stick.Path() + "/mp3/song.mp3"), "fits");
}

// exFAT keeps Unicode names, so the full-width replacements land as they are.
TEST_F(FatCopy, NamesExfatRefusesAreWrittenWithFullWidthCharacters) {
    FatImage card(FatKind::Exfat, 16 << 20);
    REQUIRE_MOUNTED(card);
    // '?', '"', '<' and '>' are each expected back as their full-width form in the same place.
    AddFile("a/Live? \"Best\" <1>.mp3", "live");
    AddFile("a/晴天.mp3", "fine already");
    // The ':' in the extension is mapped in the extension folder's name too, giving "m：a".
    AddFile("a/x.m:a", "odd extension");
    // The trailing dot and space are dropped, and the file, now with no extension, goes into the
    // "_" folder.
    AddFile("a/trailing. ", "no extension");

    const CopyReport report = Run(Listed(card));
    EXPECT_EQ(report.Failed(), 0);
    EXPECT_EQ(ReadBytes(card.Path() + "/mp3/Live？ ＂Best＂ ＜1＞.mp3"), "live");
    EXPECT_EQ(ReadBytes(card.Path() + "/mp3/晴天.mp3"), "fine already");
    EXPECT_EQ(ReadBytes(card.Path() + "/m：a/x.m：a"), "odd extension");
    EXPECT_EQ(ReadBytes(card.Path() + "/_/trailing"), "no extension");
}

// Names that differ only in case are one name on these file systems: the second is numbered,
// and one with the first's bytes is written once.
TEST_F(FatCopy, NamesDifferingOnlyInCaseAreOneName) {
    // FakeUdisks and `files` are shared across passes, so each pass clears both before it lists
    // its own image.
    for (const FatKind kind : {FatKind::Fat32, FatKind::Exfat}) {
        SCOPED_TRACE(kind == FatKind::Fat32 ? "FAT32" : "exFAT");
        fake.Reset();
        files.clear();
        FatImage stick(kind, kind == FatKind::Fat32 ? 80 << 20 : 16 << 20);
        REQUIRE_MOUNTED(stick);
        // The first and third files hold the same bytes; the second differs only in content and in
        // the case of its name.
        AddFile("a/song.mp3", "first");
        AddFile("b/SONG.mp3", "second");
        // ".MP3" still lands in the "mp3" folder, where it meets "song.mp3" with equal bytes and
        // is reported as a duplicate instead of being written.
        AddFile("c/Song.MP3", "first");

        const CopyReport report = Run(Listed(stick));
        ASSERT_EQ(report.destinations.size(), 1u);
        const DestinationReport& stickReport = report.destinations[0];
        EXPECT_EQ(report.Failed(), 0);
        EXPECT_EQ(stickReport.copied, 2);
        ASSERT_EQ(stickReport.renamed.size(), 1u);
        EXPECT_EQ(stickReport.renamed[0].source, sources.Join("b/SONG.mp3"));
        EXPECT_EQ(stickReport.renamed[0].sameNameAs, sources.Join("a/song.mp3"));
        ASSERT_EQ(stickReport.duplicates.size(), 1u) << "another folder's .MP3 goes to the same folder";
        EXPECT_EQ(stickReport.duplicates[0].source, sources.Join("c/Song.MP3"));
        EXPECT_EQ(stickReport.duplicates[0].writtenFrom, sources.Join("a/song.mp3"));
        EXPECT_EQ(EntryNames(stick.Path()), QList<QByteArray>{"mp3"});
        EXPECT_EQ(EntryNames(stick.Path() + "/mp3"), (QList<QByteArray>{"SONG (2).mp3", "song.mp3"}));
        EXPECT_EQ(ReadBytes(stick.Path() + "/mp3/song.mp3"), "first");
        EXPECT_EQ(ReadBytes(stick.Path() + "/mp3/SONG (2).mp3"), "second");
    }
}

// "a?.mp3" is written as "a？.mp3", so it meets a file of that very name: the second is
// numbered, each says why, and a second run of the same copy writes nothing.
TEST_F(FatCopy, NamesThatMeetOnceMappedAreNumberedAndASecondRunWritesNothing) {
    FatImage card(FatKind::Exfat, 16 << 20);
    REQUIRE_MOUNTED(card);
    // Only this and "A?.mp3" map onto "a？.mp3" with equal bytes, so the "z" copy is a duplicate,
    // while the "y" file, which already had that name, is numbered.
    AddFile("x/a?.mp3", "question mark");
    AddFile("y/a？.mp3", "full-width question mark");
    AddFile("z/A?.mp3", "question mark");
    AddFile("z/你好吗?.mp3", "how are you");
    const RemovableDrive drive = Listed(card);

    const CopyReport first = Run(drive);
    EXPECT_EQ(first.Failed(), 0);
    const QByteArray mp3 = card.Path() + "/mp3/";
    const QList<QByteArray> names{"a？ (2).mp3", "a？.mp3", "你好吗？.mp3"};
    EXPECT_EQ(EntryNames(mp3), names);
    EXPECT_EQ(ReadBytes(mp3 + "a？.mp3"), "question mark");
    EXPECT_EQ(ReadBytes(mp3 + "a？ (2).mp3"), "full-width question mark");
    EXPECT_EQ(ReadBytes(mp3 + "你好吗？.mp3"), "how are you");
    const DestinationReport& d = first.destinations.at(0);
    EXPECT_EQ(d.copied, 3);
    ASSERT_EQ(d.renamed.size(), 3u);
    struct Said {
        QByteArray source, target;
        bool refusedCharacter;
        QByteArray sameNameAs;
    };
    // These are in report order. refusedCharacter is set only where a character was replaced, and
    // sameNameAs is set only on the file numbered because another took its name.
    const Said said[] = {
        {"x/a?.mp3", "a？.mp3", true, {}},
        {"y/a？.mp3", "a？ (2).mp3", false, sources.Join("x/a?.mp3")},
        {"z/你好吗?.mp3", "你好吗？.mp3", true, {}},
    };
    for (size_t i = 0; i < d.renamed.size(); ++i) {
        EXPECT_EQ(d.renamed[i].source, sources.Join(said[i].source));
        EXPECT_EQ(d.renamed[i].target, mp3 + said[i].target);
        EXPECT_EQ(d.renamed[i].refusedCharacter, said[i].refusedCharacter);
        EXPECT_EQ(d.renamed[i].sameNameAs, said[i].sameNameAs);
    }
    ASSERT_EQ(d.duplicates.size(), 1u);
    EXPECT_EQ(d.duplicates[0].source, sources.Join("z/A?.mp3"));
    EXPECT_EQ(d.duplicates[0].target, mp3 + "a？.mp3");

    // Reusing the same drive, all four sources are found present, the duplicate included, so
    // nothing is copied.
    const CopyReport second = Run(drive);
    EXPECT_EQ(second.Failed(), 0);
    EXPECT_EQ(second.Copied(), 0);
    EXPECT_EQ(second.destinations.at(0).present.size(), 4u);
    EXPECT_EQ(EntryNames(mp3), names);
}

// Three 3 MiB files go to an 8 MiB exFAT card, so the checks ask for 9 MiB (3 × 3 << 20) and find
// less.
TEST_F(FatCopy, ShortageIsToldBeforeAnythingIsWrittenAndFullStickSaysWhy) {
    FatImage card(FatKind::Exfat, 8 << 20);
    REQUIRE_MOUNTED(card);
    AddFile("a.mp3", QByteArray(3 << 20, 'a'));
    AddFile("b.mp3", QByteArray(3 << 20, 'b'));
    AddFile("c.mp3", QByteArray(3 << 20, 'c'));
    const RemovableDrive drive = Listed(card);

    // Checks runs on a job that has not been started, and this same job is started afterwards.
    CopyJob job(PlanDriveCopy(files, {drive}));
    const std::vector<Shortage> shortages = job.Checks().shortages;
    ASSERT_EQ(shortages.size(), 1u);
    EXPECT_EQ(shortages[0].letter, drive.letter);
    EXPECT_EQ(shortages[0].needed, 9 << 20);
    EXPECT_LT(shortages[0].available, 9 << 20);
    EXPECT_TRUE(EntryNames(card.Path()).isEmpty()) << "asking writes nothing";

    job.Start();
    job.Wait();
    const CopyReport report = job.Report();
    ASSERT_GE(report.Failed(), 1);
    // The first file the stick had no room for says so; those after it, larger than the room
    // left, are not tried.
    for (const NotCopied& failed : report.destinations[0].failed) {
        // Only the first failure is expected to be DiskFull; every later one is expected to be
        // NoRoom.
        const FailKind kind = &failed == &report.destinations[0].failed.front() ? FailKind::DiskFull : FailKind::NoRoom;
        EXPECT_EQ(failed.failure.kind, kind) << failed.target.constData();
        EXPECT_FALSE(PathExists(failed.target));
    }
    // Every file that made it onto the card must equal its source byte for byte.
    for (const QByteArray& name : EntryNames(card.Path() + "/mp3"))
        EXPECT_EQ(ReadBytes(card.Path() + "/mp3/" + name), ReadBytes(sources.Join(name))) << "whole or absent";

    // Copied again, only the files not there yet count.
    CopyJob again(PlanDriveCopy(files, {drive}));
    const std::vector<Shortage> left = again.Checks().shortages;
    // For example, if two files were written, one is missing and the new check needs 3 << 20
    // bytes.
    const int missing = 3 - int(EntryNames(card.Path() + "/mp3").size());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].needed, missing * (3 << 20));
}

}  // namespace
