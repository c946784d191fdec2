// With the MP3 switch on, the songs a car stereo may refuse land on the stick as MP3s that
// decode, last as long and carry the songs' tags, in the order shown; each song is converted
// once, and a second stick gets them from the cache without a song being decoded; a broken
// song fails alone; the space check counts the MP3s.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>

#include "convert/mp3convert.h"
#include "copy/copyjob.h"
#include "copy/copyplan.h"
#include "support/audiofixtures.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "support/vfatstick.h"

namespace {

// Builds a drive for a folder; mountDevice is filled in only when stat succeeds on the mount
// point, so a missing folder gives a drive with no device set.
RemovableDrive DriveAt(const QByteArray& mountPoint, QChar letter = 'D') {
    RemovableDrive drive;
    drive.letter = letter;
    drive.mountPoint = mountPoint;
    struct stat info;
    if (stat(mountPoint.constData(), &info) == 0) drive.mountDevice = info.st_dev;
    return drive;
}

// Describes one source file by path, size, device and inode as stat reports them at this moment.
FoundFile Found(const QByteArray& path) {
    struct stat info;
    stat(path.constData(), &info);
    return {path, qint64(info.st_size), info.st_dev, info.st_ino};
}

// Made once: ffmpeg takes a while, and no test changes them.
class Mp3Copy : public ::testing::Test {
  protected:
    // The seven songs cover one tagged FLAC with a non-ASCII title, a 96 kHz 24-bit WAV, an AAC, a
    // broken FLAC, a Vorbis, and two songs both named "06 same": a 2 s FLAC and a 1 s MP3.
    static void SetUpTestSuite() {
        songs_ = new TempFolder;
        const QStringList tags{"title=前奏", "artist=Artist", "album=Album", "track=1", "date=2020", "genre=Pop"};
        ASSERT_TRUE(MakeTone(songs_->Join("01 前奏.flac"), 2, 44100, 2, tags));
        ASSERT_TRUE(MakeTone(songs_->Join("02 hires.wav"), 2, 96000, 2, {}, {"-c:a", "pcm_s24le"}));
        ASSERT_TRUE(MakeTone(songs_->Join("03 aac.m4a"), 2, 48000, 2, {}, {"-c:a", "aac"}));
        // Starts like a FLAC so it is taken for conversion, but the rest is filler that cannot
        // decode.
        songs_->WriteFile("04 broken.flac", "fLaC" + QByteArray(30000, '\x5a'));
        ASSERT_TRUE(MakeTone(songs_->Join("05 vorbis.ogg"), 2, 44100, 1, {}, {"-c:a", "libvorbis"}));
        ASSERT_TRUE(MakeTone(songs_->Join("06 same.flac"), 2, 44100, 2, {"title=flac"}));
        ASSERT_TRUE(MakeTone(songs_->Join("06 same.mp3"), 1, 44100, 2, {"title=mp3"}));
    }
    static void TearDownTestSuite() { delete songs_; }

    // Keeps the order of the names given, which is the order the copy is asked to write.
    static std::vector<FoundFile> Songs(const QList<QByteArray>& names) {
        std::vector<FoundFile> files;
        for (const QByteArray& name : names) files.push_back(Found(songs_->Join(name)));
        return files;
    }
    static std::vector<FoundFile> AllSongs() {
        return Songs({"01 前奏.flac", "02 hires.wav", "03 aac.m4a", "04 broken.flac", "05 vorbis.ogg", "06 same.flac",
                      "06 same.mp3"});
    }

    // A nonzero mp3Kbps turns conversion on; cache_ belongs to each test's fixture, so every test
    // starts with an empty cache.
    CopyPlan Plan(std::vector<FoundFile> files, const QByteArray& stick) const {
        CopyPlan plan = PlanDriveCopy(std::move(files), {DriveAt(stick)});
        plan.mp3Kbps = 320;
        plan.mp3Cache = cache_.Path();
        return plan;
    }
    // Start then Wait, so the report is read only once the job has finished.
    CopyReport Copy(std::vector<FoundFile> files, const QByteArray& stick) const {
        CopyJob job(Plan(std::move(files), stick));
        job.Start();
        job.Wait();
        return job.Report();
    }

    static TempFolder* songs_;
    TempFolder cache_;
};
TempFolder* Mp3Copy::songs_ = nullptr;

// Expected play order: "06 same.flac" converts to "06 same.mp3" first, so the MP3 copied as it is
// gets the "(2)" name; five converted plus one copied make six.
const QList<QByteArray> kWritten{"01 前奏.mp3",   "02 hires.mp3", "03 aac.mp3",
                                 "05 vorbis.mp3", "06 same.mp3",  "06 same (2).mp3"};

}  // namespace

TEST_F(Mp3Copy, SongsLandAsMp3sInPlayOrderAndTheNextStickConvertsNothing) {
    VfatStick first;
    REQUIRE_MOUNTED(first);
    // The decode counter is process-wide, so only the difference across the copy counts.
    const int decodesBefore = DecodesStarted();
    const CopyReport report = Copy(AllSongs(), first.Path());
    ASSERT_EQ(report.destinations.size(), 1u);
    const DestinationReport& onFirst = report.destinations[0];
    EXPECT_EQ(onFirst.copied, 6);
    EXPECT_EQ(report.converted, 5);
    EXPECT_EQ(report.convertedAnew, 5);
    // Five conversions plus one attempt at the broken song.
    EXPECT_EQ(DecodesStarted() - decodesBefore, 6) << "each song decoded once, the broken one included";
    EXPECT_EQ(first.Order("mp3"), kWritten);

    // The broken song fails alone, named as the user chose it.
    ASSERT_EQ(onFirst.failed.size(), 1u);
    EXPECT_EQ(onFirst.failed[0].source, songs_->Join("04 broken.flac"));
    EXPECT_EQ(onFirst.failed[0].failure.kind, FailKind::Unconvertible);

    for (const QByteArray& name : kWritten) {
        SCOPED_TRACE(name.constData());
        const QByteArray mp3 = first.Path() + "/mp3/" + name;
        const QJsonObject probe = Probe(mp3);
        EXPECT_TRUE(DecodesCleanly(mp3));
        // The copied MP3 lasts 1 s; every converted song lasts 2 s.
        EXPECT_NEAR(probe["format"]["duration"].toString().toDouble(), name.startsWith("06 same (2)") ? 1.0 : 2.0, 0.1);
        const bool converted = !name.startsWith("06 same (2)");
        // Converted MP3s begin with an ID3v2.3 header that carries the tags; the MP3 copied as it
        // is keeps its own bytes and so fails this test.
        EXPECT_EQ(ReadBytes(mp3).startsWith(QByteArray("ID3\x03\x00", 5)), converted);
    }
    EXPECT_EQ(ProbedTag(Probe(first.Path() + "/mp3/01 前奏.mp3"), "title"), QStringLiteral("前奏"));
    EXPECT_EQ(ProbedTag(Probe(first.Path() + "/mp3/01 前奏.mp3"), "date"), "2020");
    EXPECT_EQ(ReadBytes(first.Path() + "/mp3/06 same (2).mp3"), ReadBytes(songs_->Join("06 same.mp3")))
        << "an MP3 is copied as it is";

    // The next stick: every MP3 from the cache, no song opened for decoding.
    TempFolder second;
    // Index 3 is "04 broken.flac"; without it, any decode on the second stick would mean a cache
    // miss.
    std::vector<FoundFile> good = AllSongs();
    good.erase(good.begin() + 3);
    const int decodesBetween = DecodesStarted();
    const CopyReport again = Copy(good, second.Path());
    // The counter must not move at all: every MP3 comes from the cache.
    EXPECT_EQ(DecodesStarted(), decodesBetween);
    EXPECT_EQ(again.destinations[0].copied, 6);
    EXPECT_EQ(again.converted, 5);
    // Still counted as converted, though none is made anew.
    EXPECT_EQ(again.convertedAnew, 0);
    for (const QByteArray& name : kWritten)
        EXPECT_EQ(ReadBytes(second.Path() + "/mp3/" + name), ReadBytes(first.Path() + "/mp3/" + name))
            << name.constData();
}

// The same cache_ and stick serve both runs, so the second run finds all six files present.
TEST_F(Mp3Copy, AgainOntoTheSameStickEveryMp3IsThereAlready) {
    TempFolder stick;
    ASSERT_EQ(Copy(AllSongs(), stick.Path()).destinations[0].copied, 6);
    const CopyReport again = Copy(AllSongs(), stick.Path());
    EXPECT_EQ(again.destinations[0].copied, 0);
    EXPECT_EQ(again.destinations[0].present.size(), 6u);
    // EntryNames sorts, which is why "(2)" comes before the plain name here.
    EXPECT_EQ(EntryNames(stick.Join("mp3")), QList<QByteArray>({"01 前奏.mp3", "02 hires.mp3", "03 aac.mp3",
                                                                "05 vorbis.mp3", "06 same (2).mp3", "06 same.mp3"}));
}

// A WAV takes four times the room its MP3 does: the stick that cannot hold the WAVs holds the MP3s.
TEST_F(Mp3Copy, TheSpaceCheckCountsTheMp3s) {
    TempFolder folder;
    const QByteArray song = folder.Join("long.wav");
    ASSERT_TRUE(MakeTone(song, 20, 44100, 2));
    folder.MakeFolder("stick");
    // At 320 kbit/s, 20 s make about 6400 kbit, or 800 kB, which fits in 1 MiB; the WAV is
    // expected not to fit.
    const TmpfsMount small(folder.Join("stick"), "size=1m");
    if (!small.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";

    CopyPlan asIs = Plan({Found(song)}, folder.Join("stick"));
    // Zero turns conversion off, so the WAV's own size is counted.
    asIs.mp3Kbps = 0;
    CopyJob copying(asIs);
    // Checks runs before Start; the shortage is reported without writing anything.
    EXPECT_EQ(copying.Checks().shortages.size(), 1u);

    CopyJob converting(Plan({Found(song)}, folder.Join("stick")));
    // With conversion on, the check counts the MP3's size and finds no shortage.
    EXPECT_TRUE(converting.Checks().shortages.empty());
    converting.Start();
    converting.Wait();
    EXPECT_EQ(converting.Report().destinations[0].copied, 1);
    EXPECT_TRUE(DecodesCleanly(folder.Join("stick/mp3/long.mp3")));
}
