#include <gtest/gtest.h>

#include "copy/copyjob.h"
#include "drives/drives.h"
#include "fs/filecopy.h"
#include "support/faccontrols.h"
#include "support/fakeudisks.h"
#include "support/fatimage.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"

// Copies onto real FAT32 and exFAT file systems, listed as sticks by the UDisks2 stand-in.
namespace {

class FatCopy : public ::testing::Test {
  protected:
    void SetUp() override { fake.Reset(); }

    void AddFile(const QByteArray& rel, const QByteArray& content) {
        sources.WriteFile(rel, content);
        files.push_back({sources.Join(rel), content.size()});
    }
    RemovableDrive Listed(const FatImage& image) {
        fake.AddDrive({.name = QStringLiteral("sdb"), .mountPoint = image.Path(), .idType = image.IdType()});
        for (const RemovableDrive& drive : RemovableDrives())
            if (drive.mountPoint == image.Path()) return drive;
        ADD_FAILURE() << "the stick is not listed";
        return {};
    }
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
    FatImage stick(FatKind::Fat32, 80 << 20);
    REQUIRE_MOUNTED(stick);
    sources.MakeSized("film.mkv", qint64(4) << 30);  // sparse
    files.push_back({sources.Join("film.mkv"), qint64(4) << 30});
    AddFile("song.mp3", "fits");

    const CopyReport report = Run(Listed(stick));
    ASSERT_EQ(report.destinations.size(), 1u);
    ASSERT_EQ(report.destinations[0].failed.size(), 1u);
    EXPECT_EQ(report.destinations[0].failed[0].failure.kind, FailKind::TooLargeForFat32);
    EXPECT_EQ(report.destinations[0].failed[0].target, stick.Path() + "/mkv/film.mkv");
    EXPECT_EQ(report.destinations[0].copied, 1);
    EXPECT_TRUE(EntryNames(stick.Path() + "/mkv").isEmpty());
    EXPECT_EQ(ReadBytes(stick.Path() + "/mp3/song.mp3"), "fits");
}

// exFAT keeps Unicode names, so the full-width replacements land as they are.
TEST_F(FatCopy, NamesExfatRefusesAreWrittenWithFullWidthCharacters) {
    FatImage card(FatKind::Exfat, 16 << 20);
    REQUIRE_MOUNTED(card);
    AddFile("a/Live? \"Best\" <1>.mp3", "live");
    AddFile("a/晴天.mp3", "fine already");
    AddFile("a/x.m:a", "odd extension");
    AddFile("a/trailing. ", "no extension");

    const CopyReport report = Run(Listed(card));
    EXPECT_EQ(report.Failed(), 0);
    EXPECT_EQ(ReadBytes(card.Path() + "/mp3/Live？ ＂Best＂ ＜1＞.mp3"), "live");
    EXPECT_EQ(ReadBytes(card.Path() + "/mp3/晴天.mp3"), "fine already");
    EXPECT_EQ(ReadBytes(card.Path() + "/m：a/x.m：a"), "odd extension");
    EXPECT_EQ(ReadBytes(card.Path() + "/_/trailing"), "no extension");
}

// Names that differ only in case are one name on these file systems: the first is written,
// the second is reported as skipped for it.
TEST_F(FatCopy, NamesDifferingOnlyInCaseAreOneName) {
    for (const FatKind kind : {FatKind::Fat32, FatKind::Exfat}) {
        SCOPED_TRACE(kind == FatKind::Fat32 ? "FAT32" : "exFAT");
        fake.Reset();
        files.clear();
        FatImage stick(kind, kind == FatKind::Fat32 ? 80 << 20 : 16 << 20);
        REQUIRE_MOUNTED(stick);
        sources.WriteFile("b/SONG.mp3", "second");
        AddFile("a/song.mp3", "first");
        files.push_back({sources.Join("b/SONG.mp3"), 6});

        const CopyReport report = Run(Listed(stick));
        ASSERT_EQ(report.destinations.size(), 1u);
        const DestinationReport& stickReport = report.destinations[0];
        EXPECT_EQ(report.Failed(), 0);
        EXPECT_EQ(stickReport.copied, 1);
        EXPECT_EQ(stickReport.present, 1);
        ASSERT_EQ(stickReport.namesakes.size(), 1u);
        EXPECT_EQ(stickReport.namesakes[0].source, sources.Join("b/SONG.mp3"));
        EXPECT_EQ(stickReport.namesakes[0].writtenFrom, sources.Join("a/song.mp3"));
        EXPECT_EQ(EntryNames(stick.Path() + "/mp3"), QList<QByteArray>{"song.mp3"});
        EXPECT_EQ(ReadBytes(stick.Path() + "/mp3/song.mp3"), "first");
    }
}

TEST_F(FatCopy, ShortageIsToldBeforeAnythingIsWrittenAndFullStickSaysWhy) {
    FatImage card(FatKind::Exfat, 8 << 20);
    REQUIRE_MOUNTED(card);
    AddFile("a.mp3", QByteArray(3 << 20, 'a'));
    AddFile("b.mp3", QByteArray(3 << 20, 'b'));
    AddFile("c.mp3", QByteArray(3 << 20, 'c'));
    const RemovableDrive drive = Listed(card);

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
    for (const NotCopied& failed : report.destinations[0].failed) {
        EXPECT_EQ(failed.failure.kind, FailKind::DiskFull) << failed.target.constData();
        EXPECT_FALSE(PathExists(failed.target));
    }
    for (const QByteArray& name : EntryNames(card.Path() + "/mp3"))
        EXPECT_EQ(ReadBytes(card.Path() + "/mp3/" + name), ReadBytes(sources.Join(name))) << "whole or absent";

    // Copied again, only the files not there yet count.
    CopyJob again(PlanDriveCopy(files, {drive}));
    const std::vector<Shortage> left = again.Checks().shortages;
    const int missing = 3 - int(EntryNames(card.Path() + "/mp3").size());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].needed, missing * (3 << 20));
}

}  // namespace
