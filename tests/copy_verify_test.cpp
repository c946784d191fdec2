#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <QFile>

#include <cstdio>

#include <algorithm>
#include <utility>
#include <vector>

#include "copy/copyjob.h"
#include "copy/copyplan.h"
#include "fs/filecopy.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/slowstick.h"
#include "support/tempfolder.h"

namespace {

// Copies onto a FUSE stick as a drive, each file read back from it before it counts.
class VerifyTest : public ::testing::Test {
  protected:
    bool Mount(qint64 rate, const SlowStick::Options& options) {
        stick = std::make_unique<SlowStick>(rate, options);
        if (!stick->Mounted() && !FuseAvailable()) return false;
        EXPECT_TRUE(stick->Mounted()) << stick->Error().toStdString();
        RemovableDrive drive;
        drive.letter = QChar('D');
        drive.label = QStringLiteral("STICK");
        drive.mountPoint = stick->Path();
        drive.mountDevice = *DeviceOf(drive.mountPoint);
        plan.drives = {drive};
        return stick->Mounted();
    }
    // n files of that size, each of its own bytes.
    void AddSongs(int n, int bytes) {
        for (int i = 0; i < n; ++i) {
            const QByteArray name = "song" + QByteArray::number(i) + ".mp3";
            QByteArray content(bytes, char('a' + i));
            content.replace(0, name.size(), name);  // no two starts alike
            temp.WriteFile("src/" + name, content);
            plan.files.push_back({temp.Join("src/" + name), content.size()});
            plan.totalBytes += content.size();
            names << name;
        }
    }
    void Run() {
        CopyJob job(plan);
        job.Start();
        job.Wait();
        report = job.Report();
        ASSERT_EQ(report.destinations.size(), 1u);
    }
    const DestinationReport& Stick() const { return report.destinations.front(); }
    QList<QByteArray> FailedNames(FailKind kind) const {
        QList<QByteArray> failed;
        for (const NotCopied& file : Stick().failed)
            if (file.failure.kind == kind) failed << file.source.mid(file.source.lastIndexOf('/') + 1);
        std::sort(failed.begin(), failed.end());
        return failed;
    }
    // What the stick holds under final names, as the stick itself reads them back.
    QList<QByteArray> Named() const {
        QList<QByteArray> named;
        for (const QByteArray& name : EntryNames(stick->BackingPath() + "/mp3"))
            if (!name.startsWith('.')) named << name;
        return named;
    }
    void ExpectNamedFilesRight() const {
        for (const QByteArray& name : Named())
            EXPECT_EQ(ReadBytes(stick->Path() + "/mp3/" + name), ReadBytes(temp.Join("src/" + name)))
                << name.constData();
    }

    TempFolder temp;
    std::unique_ptr<SlowStick> stick;
    CopyPlan plan;
    CopyReport report;
    QList<QByteArray> names;
};

// Files are checked where they are written before they take their names: the n-th file written
// to a stick is "<run>-<n>.part" in its staging folder.
QByteArray NthTemp(int n) { return ".tarn-staging/*-" + QByteArray::number(n) + ".part"; }

// A stick that returns wrong bytes for some files, in the whole file or in ten bytes of its
// middle: each of them, and no other, fails as a mismatch and never takes its name, also where
// the kernel would keep the written pages (the check must reach the stick).
TEST_F(VerifyTest, EachMismatchIsCaughtNamedAndNotLeftUnderItsName) {
    for (const bool keepsCache : {false, true}) {
        SCOPED_TRACE(keepsCache ? "keeps its cache" : "no cache");
        plan = {};
        names.clear();
        if (!Mount(0,
                   {.journal = true, .keepsCache = keepsCache, .wrongReads = {{NthTemp(1)}, {NthTemp(3), 70000, 10}}}))
            GTEST_SKIP() << "FUSE is not available";
        AddSongs(5, 100000);
        Run();
        EXPECT_EQ(FailedNames(FailKind::Mismatch), (QList<QByteArray>{"song1.mp3", "song3.mp3"}));
        EXPECT_EQ(Stick().failed.size(), 2u);
        EXPECT_EQ(Stick().copied, 3);
        EXPECT_EQ(Stick().verified, 3);
        EXPECT_FALSE(Stick().counterfeit) << "wrong bytes are not another file's";
        EXPECT_EQ(Named(), (QList<QByteArray>{"song0.mp3", "song2.mp3", "song4.mp3"}));
        EXPECT_FALSE(QFile::exists(QFile::decodeName(stick->BackingPath() + "/.tarn-staging"))) << "nothing left";
        // Each file's bytes were read back from the stick once they were flushed.
        int reads = 0;
        for (const SlowStick::Event& event : stick->Journal())
            if (event.op == "read" && event.path.startsWith("/.tarn-staging/")) reads += int(event.result > 0);
        EXPECT_GE(reads, 5);
        stick.reset();
    }
}

// With checks off (Tarn.ini 校验=0) the same stick's wrong bytes go unseen: nothing is read back.
TEST_F(VerifyTest, OffReadsNothingBack) {
    if (!Mount(0, {.journal = true, .wrongReads = {{NthTemp(1)}}})) GTEST_SKIP() << "FUSE is not available";
    plan.verify = false;
    AddSongs(3, 100000);
    Run();
    EXPECT_EQ(Stick().copied, 3);
    EXPECT_EQ(Stick().verified, 0);
    EXPECT_TRUE(Stick().failed.empty());
    for (const SlowStick::Event& event : stick->Journal()) EXPECT_NE(event.op, "read") << event.path.constData();
}

// A counterfeit stick lays later files over earlier ones. Quick, every file is written before
// the first is checked, and the overwritten ones read back as later files; slow, files are
// checked before they are overwritten and only the second pass over their ends finds them.
// Either way the stick is named, and no file that lost its bytes keeps its name.
TEST_F(VerifyTest, CounterfeitStickIsNamedAndKeepsOnlyWholeFiles) {
    struct Case {
        const char* name;
        qint64 rate;
        qint64 real;
        int files;
        int bytes;
    };
    for (const Case& c : {Case{"quick", 0, 4 << 20, 8, 1 << 20}, Case{"slow", 512'000, 1 << 20, 6, 256 << 10}}) {
        SCOPED_TRACE(c.name);
        plan = {};
        names.clear();
        if (!Mount(c.rate, {.capacityBytes = qint64(64) << 20, .realCapacityBytes = c.real}))
            GTEST_SKIP() << "FUSE is not available";
        AddSongs(c.files, c.bytes);
        Run();
        EXPECT_TRUE(Stick().counterfeit);
        EXPECT_FALSE(FailedNames(FailKind::Mismatch).isEmpty());
        EXPECT_EQ(Stick().copied + int(Stick().failed.size()), c.files);
        EXPECT_EQ(Stick().verified, Stick().copied);
        EXPECT_EQ(Named().size(), Stick().copied);
        ExpectNamedFilesRight();
        stick.reset();
    }
}

// A stick that reads a song wrong only when the last check reads its ends again, with no other
// file's bytes in their place: the song fails and leaves its name, and the stick is said to
// read wrong, not to hold less than it claims.
TEST_F(VerifyTest, WrongBytesAtTheLastCheckAreNotTakenForAFakeCapacity) {
    struct Case {
        const char* name;
        SlowStick::WrongReads wrong;
    };
    for (const Case& c :
         {Case{"whole song", {"mp3/song1.mp3"}}, Case{"its last bytes", {"mp3/song1.mp3", 99990, 10}}}) {
        SCOPED_TRACE(c.name);
        plan = {};
        names.clear();
        if (!Mount(0, {.wrongReads = {c.wrong}})) GTEST_SKIP() << "FUSE is not available";
        AddSongs(3, 100000);
        Run();
        EXPECT_EQ(FailedNames(FailKind::Mismatch), QList<QByteArray>{"song1.mp3"});
        EXPECT_EQ(Stick().failed.size(), 1u);
        EXPECT_FALSE(Stick().counterfeit);
        EXPECT_EQ(Named(), (QList<QByteArray>{"song0.mp3", "song2.mp3"}));
        stick.reset();
    }
}

// A song written once for itself and a copy of it from another folder, which reads wrong at
// the last check: both fail, and neither is reported as written.
TEST_F(VerifyTest, DuplicateOfASongThatFailsTheLastCheckFailsWithIt) {
    if (!Mount(0, {.wrongReads = {{"mp3/song1.mp3"}}})) GTEST_SKIP() << "FUSE is not available";
    AddSongs(3, 100000);
    temp.WriteFile("src/again/song1.mp3", ReadBytes(temp.Join("src/song1.mp3")));
    plan.files.push_back({temp.Join("src/again/song1.mp3"), 100000});
    plan.totalBytes += 100000;
    Run();
    EXPECT_EQ(FailedNames(FailKind::Mismatch), (QList<QByteArray>{"song1.mp3", "song1.mp3"}));
    EXPECT_TRUE(Stick().duplicates.empty());
    EXPECT_EQ(Stick().copied, 2);
    EXPECT_EQ(Named(), (QList<QByteArray>{"song0.mp3", "song2.mp3"}));
}

// Another program changes a song on the stick after it was named, before the last check reads
// it again: it puts another file in its place, or rewrites it where it is. Neither is Tarn's
// to remove, and neither says anything of the stick: the song fails as changed, and stays as
// that program left it.
TEST_F(VerifyTest, SongChangedByAnotherProgramAfterItWasNamedStaysAndFailsAsChanged) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "rewritten in place" : "replaced by another file");
        plan = {};
        names.clear();
        if (!Mount(0, {.holdOpen = "mp3/song0.mp3"})) GTEST_SKIP() << "FUSE is not available";
        AddSongs(3, 100000);
        CopyJob job(plan);
        job.Start();
        ASSERT_TRUE(stick->WaitHeld()) << "the last check never opened the song";
        const QByteArray song = stick->BackingPath() + "/mp3/song0.mp3";
        const QByteArray edited(100000, 'z');  // as long as the song, so only its bytes tell
        if (inPlace) {
            const int fd = open(song.constData(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(pwrite(fd, edited.constData(), size_t(edited.size()), 0), edited.size());
            close(fd);
        } else {
            const QByteArray beside = stick->BackingPath() + "/mp3/.edited";
            QFile file(QFile::decodeName(beside));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(edited);
            file.close();
            ASSERT_EQ(rename(beside.constData(), song.constData()), 0);
        }
        stick->ReleaseHold();
        job.Wait();
        report = job.Report();
        ASSERT_EQ(report.destinations.size(), 1u);

        EXPECT_EQ(FailedNames(FailKind::ChangedElsewhere), QList<QByteArray>{"song0.mp3"});
        EXPECT_EQ(Stick().failed.size(), 1u);
        EXPECT_EQ(Stick().copied, 2);
        EXPECT_FALSE(Stick().counterfeit);
        EXPECT_TRUE(ReadBytes(song) == edited) << "the other program's song is still there";
        EXPECT_EQ(Named(), names);
        stick.reset();
    }
}

// A song no longer than the ends the last check reads again is read back whole there, after
// every later write, and only there: a stick that reads one wrong fails it and leaves nothing
// under its name, and a counterfeit that laid later songs over earlier ones is named.
TEST_F(VerifyTest, SmallSongsAreReadBackOnceAllAreWritten) {
    struct Case {
        const char* name;
        SlowStick::Options options;
        int files;
    };
    for (const Case& c : {Case{"reads one wrong", {.journal = true, .wrongReads = {{"mp3/song1.mp3", 100, 10}}}, 4},
                          Case{"counterfeit",
                               {.capacityBytes = qint64(64) << 20, .realCapacityBytes = 32 << 10, .journal = true},
                               16}}) {
        SCOPED_TRACE(c.name);
        plan = {};
        names.clear();
        if (!Mount(0, c.options)) GTEST_SKIP() << "FUSE is not available";
        AddSongs(c.files, 4096);
        Run();
        if (c.options.realCapacityBytes) {
            EXPECT_TRUE(Stick().counterfeit);
            EXPECT_EQ(FailedNames(FailKind::Mismatch).size(), 8);
        } else {
            EXPECT_FALSE(Stick().counterfeit);
            EXPECT_EQ(FailedNames(FailKind::Mismatch), QList<QByteArray>{"song1.mp3"});
        }
        EXPECT_EQ(Stick().copied + int(Stick().failed.size()), c.files);
        EXPECT_EQ(Stick().verified, Stick().copied);
        int reads = 0;
        for (const SlowStick::Event& event : stick->Journal())
            if (event.op == "read" && event.result > 0) {
                EXPECT_TRUE(event.path.startsWith("/mp3/")) << "read before it was named: " << event.path.constData();
                ++reads;
            }
        EXPECT_EQ(reads, c.files) << "each song read once";
        EXPECT_EQ(Named().size(), Stick().copied);
        ExpectNamedFilesRight();
        stick.reset();
    }
}

// A song of up to 64 KiB (here 40 KiB, past the ends the last check reads) is also read back
// only once all are written, and whole: wrong bytes in its middle, which its ends would not
// show, fail it and leave nothing under its name, and a counterfeit is named.
TEST_F(VerifyTest, SongsOfUpTo64KiBAreReadWholeOnceAllAreWritten) {
    struct Case {
        const char* name;
        SlowStick::Options options;
        int files;
        QList<QByteArray> failed;
    };
    for (const Case& c : {Case{"reads its middle wrong",
                               {.journal = true, .wrongReads = {{"mp3/song1.mp3", 20000, 10}}},
                               4,
                               {"song1.mp3"}},
                          Case{"counterfeit",
                               {.capacityBytes = qint64(64) << 20, .realCapacityBytes = 320 << 10, .journal = true},
                               16,
                               {"song0.mp3", "song1.mp3", "song2.mp3", "song3.mp3", "song4.mp3", "song5.mp3",
                                "song6.mp3", "song7.mp3"}}}) {
        SCOPED_TRACE(c.name);
        plan = {};
        names.clear();
        if (!Mount(0, c.options)) GTEST_SKIP() << "FUSE is not available";
        AddSongs(c.files, 40 << 10);
        Run();
        EXPECT_EQ(FailedNames(FailKind::Mismatch), c.failed);
        EXPECT_EQ(Stick().counterfeit, c.options.realCapacityBytes != 0);
        EXPECT_EQ(Stick().copied + int(Stick().failed.size()), c.files);
        QList<QByteArray> read;
        for (const SlowStick::Event& event : stick->Journal())
            if (event.op == "read" && event.result > 0) {
                EXPECT_TRUE(event.path.startsWith("/mp3/")) << "read before it was named: " << event.path.constData();
                if (!read.contains(event.path)) read << event.path;
            }
        EXPECT_EQ(read.size(), c.files) << "each song read, once all were written";
        EXPECT_EQ(Named().size(), Stick().copied);
        ExpectNamedFilesRight();
        stick.reset();
    }
}

// A file written, flushed, read back and named: the stick is asked to open it twice (to be
// written, then to be flushed, read and named), and a large one gets writes of a size a FUSE
// server takes whole, not the 64 KiB pieces of an in-kernel copy.
TEST_F(VerifyTest, StickIsAskedLittleForEachFile) {
    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify ? "read back" : "not read back");
        plan = {};
        names.clear();
        if (!Mount(0, {.journal = true})) GTEST_SKIP() << "FUSE is not available";
        plan.verify = verify;
        AddSongs(3, 100000);
        temp.WriteFile("src/film.mp3", QByteArray(4 << 20, 'f'));
        plan.files.push_back({temp.Join("src/film.mp3"), 4 << 20});
        Run();
        EXPECT_EQ(Stick().copied, 4);
        int releases = 0;
        int writes = 0;
        for (const SlowStick::Event& event : stick->Journal()) {
            releases += event.op == "release";
            writes += event.op == "write";
        }
        // Past the copy, the last check opens each file once more; one request to spare.
        EXPECT_LE(releases, 4 * (verify ? 3 : 2) + 1);
        EXPECT_LE(writes, 3 + 32) << "4 MiB in pieces of at least 128 KiB";
        stick.reset();
    }
}

// Once a stick reports it is full, a file larger than the room it has left is not tried: it is
// listed once as left out for want of room, while a file that still fits is written.
TEST_F(VerifyTest, FullStickIsNotTriedWithFilesLargerThanItsRoom) {
    if (!Mount(0, {.capacityBytes = 1 << 20, .journal = true})) GTEST_SKIP() << "FUSE is not available";
    for (const auto& [name, kib] : std::vector<std::pair<QByteArray, int>>{
             {"a.mp3", 600}, {"b.mp3", 600}, {"c.mp3", 700}, {"d.mp3", 10}, {"e.mp3", 800}}) {
        temp.WriteFile("src/" + name, QByteArray(kib << 10, name[0]));
        plan.files.push_back({temp.Join("src/" + name), qint64(kib) << 10});
        plan.totalBytes += qint64(kib) << 10;
    }
    Run();
    EXPECT_EQ(FailedNames(FailKind::DiskFull), QList<QByteArray>{"b.mp3"});
    EXPECT_EQ(FailedNames(FailKind::NoRoom), (QList<QByteArray>{"c.mp3", "e.mp3"}));
    EXPECT_EQ(Stick().failed.size(), 3u) << "each file left out is listed once";
    EXPECT_EQ(Named(), (QList<QByteArray>{"a.mp3", "d.mp3"}));
    int created = 0;
    for (const SlowStick::Event& event : stick->Journal())
        created += event.op == "create" && event.path.endsWith(".part");
    EXPECT_EQ(created, 3) << "only a, b and d were tried";
}

}  // namespace
