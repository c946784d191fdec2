// On a FAT stick a folder holds its files in the order they were shown, for a fresh stick and
// for later copies, however the stick's driver lets a file take its name; and nothing of
// Tarn's own is left on it. Car stereos play a folder in the order it holds its entries.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDirIterator>
#include <QThread>

#include "copy/copyjob.h"
#include "copy/copyplan.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/slowstick.h"
#include "support/tempfolder.h"
#include "support/vfatstick.h"
#include "support/waituntil.h"

namespace {

RemovableDrive DriveAt(const QByteArray& mountPoint) {
    RemovableDrive drive;
    drive.letter = QChar('D');
    drive.mountPoint = mountPoint;
    struct stat info;
    if (stat(mountPoint.constData(), &info) == 0) drive.mountDevice = info.st_dev;
    return drive;
}

// How the stick lets a file take its name: a rename that refuses to replace, a hard link, or
// neither (a plain rename under a lock), as FUSE FAT drivers offer.
struct Way {
    const char* name;
    VfatStick::Options options;
};
void PrintTo(const Way& way, std::ostream* os) { *os << way.name; }

class PlayOrder : public ::testing::TestWithParam<Way> {
  protected:
    void SetUp() override { stick = std::make_unique<VfatStick>(GetParam().options); }

    FoundFile Source(const QByteArray& name, qsizetype size = 0) {
        const QByteArray content = size ? QByteArray(size, 'x') : "song " + name;
        sources.WriteFile(name, content);
        return {sources.Join(name), content.size()};
    }
    std::vector<FoundFile> Sources(const QList<QByteArray>& names) {
        std::vector<FoundFile> files;
        for (const QByteArray& name : names) files.push_back(Source(name));
        return files;
    }
    CopyReport Copy(const std::vector<FoundFile>& files) {
        CopyJob job(PlanDriveCopy(files, {DriveAt(stick->Path())}));
        job.Start();
        job.Wait();
        return job.Report();
    }
    // The stick holds nothing but these folders at its root.
    void ExpectOnlyFolders(const QList<QByteArray>& folders) {
        QList<QByteArray> root = stick->Order("");
        std::sort(root.begin(), root.end());
        EXPECT_EQ(root, folders) << "nothing of Tarn's own is left";
    }

    TempFolder sources;
    std::unique_ptr<VfatStick> stick;
};

QList<QByteArray> Names(int first, int last, const QByteArray& pattern = "%1.mp3") {
    QList<QByteArray> names;
    for (int i = first; i <= last; ++i) names << QString::fromUtf8(pattern).arg(i, 2, 10, QChar('0')).toUtf8();
    return names;
}

TEST_P(PlayOrder, TwelveFilesOntoAnEmptyStickThenThreeMoreListInTheOrderShown) {
    REQUIRE_MOUNTED(*stick);
    EXPECT_EQ(Copy(Sources(Names(1, 12))).Copied(), 12);
    EXPECT_EQ(stick->Order("mp3"), Names(1, 12));
    ExpectOnlyFolders({"mp3"});

    // A later copy adds after the files there, the ones already there skipped.
    EXPECT_EQ(Copy(Sources(Names(10, 15))).Copied(), 3);
    EXPECT_EQ(stick->Order("mp3"), Names(1, 15));
    ExpectOnlyFolders({"mp3"});
}

TEST_P(PlayOrder, LongChineseNamesKeepTheirOrder) {
    REQUIRE_MOUNTED(*stick);
    // Names of 2 to 5 slots, mixed, so a freed slot of one would fit a later one.
    QList<QByteArray> names;
    const QByteArray titles[] = {"前奏", "很长很长的一首歌的名字", "夜曲", "一首名字非常非常非常非常长的中文歌曲",
                                 "晴天"};
    for (int i = 1; i <= 12; ++i) names << QByteArray::number(100 + i).mid(1) + " " + titles[i % 5] + ".mp3";
    EXPECT_EQ(Copy(Sources(names)).Copied(), 12);
    EXPECT_EQ(stick->Order("mp3"), names);
    ExpectOnlyFolders({"mp3"});
}

// A batch ends in the middle: a song found on a stick that stops answering holds the copy past
// the batch's age. The second batch's files come after the first's, in the order shown.
TEST_P(PlayOrder, FilesOfLaterBatchesComeAfterThoseOfEarlierOnes) {
    REQUIRE_MOUNTED(*stick);
    SlowStick holding(0);
    REQUIRE_MOUNTED(holding);
    const QList<QByteArray> names = Names(1, 100, "%1 song.mp3");
    std::vector<FoundFile> files = Sources(names.mid(0, 50));
    holding.Freeze();
    sources.WriteFile("held/" + names[50], "held");
    ASSERT_EQ(
        rename(sources.Join("held/" + names[50]).constData(), (holding.BackingPath() + "/" + names[50]).constData()),
        0);
    files.push_back({holding.Path() + "/" + names[50], 4});
    for (const FoundFile& file : Sources(names.mid(51))) files.push_back(file);
    files.push_back(Source("01 film.avi"));

    CopyJob job(PlanDriveCopy(files, {DriveAt(stick->Path())}));
    job.Start();
    ASSERT_TRUE(WaitUntil([&] { return job.Progress().filesDone == 50; }, 20000));
    QThread::msleep(2500);
    holding.Thaw();
    job.Wait();
    EXPECT_EQ(job.Report().Copied(), 101);
    EXPECT_EQ(stick->Order("mp3"), names);
    EXPECT_EQ(stick->Order("avi"), QList<QByteArray>{"01 film.avi"});
    ExpectOnlyFolders({"avi", "mp3"});
    EXPECT_GE(stick->Journal().count("fsyncdir /mp3"), 2) << "the songs were named in more than one batch";
}

// A copy stopped during a long file, then a new one: the files follow one another as shown.
TEST_P(PlayOrder, StoppedCopyThenANewOneKeepsTheOrderAndLeavesNothing) {
    REQUIRE_MOUNTED(*stick);
    std::vector<FoundFile> files = Sources(Names(1, 5));
    files.push_back(Source("06.mp3", 64 << 20));
    for (const FoundFile& file : Sources(Names(7, 12))) files.push_back(file);
    {
        CopyJob job(PlanDriveCopy(files, {DriveAt(stick->Path())}));
        job.Start();
        ASSERT_TRUE(WaitUntil([&] { return job.Progress().filesDone >= 5 || job.Finished(); }, 20000));
        job.Stop();
        job.Wait();
        ASSERT_TRUE(job.Report().stopped);
        ASSERT_LT(job.Report().Copied(), 12) << "stopped before the end";
    }
    ExpectOnlyFolders({"mp3"});
    EXPECT_EQ(Copy(files).Failed(), 0);
    EXPECT_EQ(stick->Order("mp3"), Names(1, 12));
    ExpectOnlyFolders({"mp3"});
}

// A copy killed while it writes, then a new one: the killed copy's leftovers go, the order holds.
TEST_P(PlayOrder, KilledCopyThenANewOneKeepsTheOrderAndLeavesNothing) {
    REQUIRE_MOUNTED(*stick);
    std::vector<FoundFile> files = Sources(Names(1, 5));
    files.push_back(Source("06.mp3", 64 << 20));
    for (const FoundFile& file : Sources(Names(7, 12))) files.push_back(file);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Copy(files);
        _exit(0);
    }
    // Killed once the long file is being written.
    auto writingLong = [&] {
        QDirIterator it(QFile::decodeName(stick->BackingPath()), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            if (it.next(), it.fileInfo().size() > (1 << 20)) return true;
        return false;
    };
    const bool killedWhileWriting = WaitUntil(writingLong, 20000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(killedWhileWriting);

    EXPECT_EQ(Copy(files).Failed(), 0);
    EXPECT_EQ(stick->Order("mp3"), Names(1, 12));
    ExpectOnlyFolders({"mp3"});
}

// Where the kernel does not write the stick itself (FUSE), a flush of the whole file system
// reaches nothing: each file and then its folder are flushed before the file counts.
TEST_P(PlayOrder, EachFileAndThenItsFolderAreFlushedBeforeTheCopyEnds) {
    REQUIRE_MOUNTED(*stick);
    EXPECT_EQ(Copy(Sources(Names(1, 3))).Copied(), 3);
    const QList<QByteArray> journal = stick->Journal();
    for (const QByteArray& name : Names(1, 3)) {
        SCOPED_TRACE(name.constData());
        const QByteArray target = "/mp3/" + name;
        qsizetype placed = -1;
        QByteArray temp;
        for (qsizetype i = 0; i < journal.size(); ++i) {
            const QList<QByteArray> words = journal[i].split(' ');
            if (words.size() == 3 && words[2] == target && (words[0] == "rename" || words[0] == "link")) {
                placed = i;
                temp = words[1];
            }
        }
        ASSERT_GE(placed, 0) << "the file took its name";
        EXPECT_TRUE(journal.mid(0, placed).contains("fsync " + temp))
            << "its bytes were flushed before it took its name";
        EXPECT_TRUE(journal.mid(placed).contains("fsyncdir /mp3")) << "its folder was flushed after";
    }
    // The staging folder's going is flushed too: a stick pulled out at once keeps nothing of it.
    const qsizetype gone = journal.lastIndexOf("rmdir /.tarn-staging");
    ASSERT_GE(gone, 0);
    EXPECT_TRUE(journal.mid(gone).contains("fsyncdir /"));
}

INSTANTIATE_TEST_SUITE_P(Copy, PlayOrder,
                         ::testing::Values(Way{"NoReplaceRename", {}}, Way{"Link", {.refuseRenameFlags = true}},
                                           Way{"LockedRename", {.refuseRenameFlags = true, .refuseLink = true}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
