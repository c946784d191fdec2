/*
 * Runs CopyJob end to end on plain folders instead of file system images. The CopyRunTest fixture
 * builds a CopyPlan by hand: sources go under "src/" in a TempFolder, and the destinations are a
 * category folder (toFolder with folder) or drive folders made beside them. Run executes the plan
 * to its end and keeps the report and the final progress counters for the assertions. The tests
 * cover renaming and presence in a category folder, extension folders on several drives, per-file
 * and per-drive failures, a copy killed in a forked child, and the signals CopyJob sends at the
 * end of each phase.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <QThread>

#include "copy/copyjob.h"
#include "copy/copyplan.h"
#include "fs/filecopy.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/slowstick.h"
#include "support/tempfolder.h"
#include "support/waituntil.h"

namespace {

// Runs a copy to its end, as the window does, and keeps its report.
class CopyRunTest : public ::testing::Test {
  protected:
    // Returns the absolute path of the written source.
    QByteArray Source(const QByteArray& rel, const QByteArray& content) {
        temp.WriteFile("src/" + rel, content);
        return temp.Join("src/" + rel);
    }
    // AddFile keeps plan.totalBytes in step with plan.files; files pushed straight onto plan.files
    // are left out of that total.
    void AddFile(const QByteArray& rel, const QByteArray& content) {
        plan.files.push_back({Source(rel, content), content.size()});
        plan.totalBytes += content.size();
    }
    // The mount device is read with DeviceOf and dereferenced without a check, so the folder is
    // made first. When a tmpfs is later mounted over such a folder, the test expects DriveGone.
    RemovableDrive Drive(char letter, const QByteArray& rel) {
        temp.MakeFolder(rel);
        RemovableDrive drive;
        drive.letter = QChar(letter);
        drive.mountPoint = temp.Join(rel);
        drive.mountDevice = *DeviceOf(drive.mountPoint);
        return drive;
    }
    // How many copies failed, over all destinations.
    int Run() {
        CopyJob job(plan);
        job.Start();
        job.Wait();
        EXPECT_TRUE(job.Finished());
        report = job.Report();
        bytesDone = job.Progress().bytesDone;
        filesDone = job.Progress().filesDone;
        return report.Failed();
    }
    std::vector<FailKind> Kinds(size_t destination) const {
        std::vector<FailKind> kinds;
        for (const NotCopied& failed : report.destinations.at(destination).failed) kinds.push_back(failed.failure.kind);
        return kinds;
    }

    TempFolder temp;
    CopyPlan plan;
    CopyReport report;
    qint64 bytesDone = 0;
    int filesDone = 0;
};

// The category folder already holds old.mp3, so a different old.mp3 is numbered, while an
// identical one is only reported as present.
TEST_F(CopyRunTest, CategoryFolderGetsEveryFileOnceAndKeepsWhatIsThere) {
    temp.MakeFolder("流行金曲");
    temp.WriteFile("流行金曲/old.mp3", "already here");
    plan.toFolder = true;
    plan.folder = temp.Join("流行金曲");
    AddFile("a/song.mp3", "first song");
    AddFile("b/song.mp3", "another song of the same name");
    AddFile("old.mp3", "would replace");
    // The name bytes are kept as given, both in the copied file and in the listing.
    AddFile("c/\xb8\xe8.mp3", "gbk name");

    AddFile("again/old.mp3", "already here");

    EXPECT_EQ(Run(), 0) << "present targets are not failures";
    EXPECT_EQ(ReadBytes(*plan.folder + "/song.mp3"), "first song");
    EXPECT_EQ(ReadBytes(*plan.folder + "/song (2).mp3"), "another song of the same name");
    EXPECT_EQ(ReadBytes(*plan.folder + "/old.mp3"), "already here");
    EXPECT_EQ(ReadBytes(*plan.folder + "/old (2).mp3"), "would replace");
    EXPECT_EQ(ReadBytes(*plan.folder + "/\xb8\xe8.mp3"), "gbk name");
    EXPECT_EQ(EntryNames(*plan.folder),
              (QList<QByteArray>{"old (2).mp3", "old.mp3", "song (2).mp3", "song.mp3", "\xb8\xe8.mp3"}));
    ASSERT_EQ(report.destinations.size(), 1u);
    EXPECT_EQ(report.destinations[0].copied, 4);
    ASSERT_EQ(report.destinations[0].present.size(), 1u);
    EXPECT_EQ(report.destinations[0].present[0].source, temp.Join("src/again/old.mp3"));
    ASSERT_EQ(report.destinations[0].renamed.size(), 2u) << "the second song is named, with the one that took its name";
    EXPECT_EQ(report.destinations[0].renamed[0].source, temp.Join("src/b/song.mp3"));
    EXPECT_EQ(report.destinations[0].renamed[0].sameNameAs, temp.Join("src/a/song.mp3"));
    EXPECT_EQ(report.destinations[0].renamed[1].source, temp.Join("src/old.mp3"));
    EXPECT_TRUE(report.destinations[0].renamed[1].nameOnDestination);
    // Five files planned, four copied and one present: all five still count toward bytesDone and
    // filesDone.
    EXPECT_EQ(bytesDone, plan.totalBytes) << "skipped files count towards the bar";
    EXPECT_EQ(filesDone, 5);
}

TEST_F(CopyRunTest, FilesThatCannotBeWrittenAreCounted) {
    plan.toFolder = true;
    // With no folder to write into, each file fails as Other with ENOENT.
    plan.folder = temp.Join("gone");  // the category folder was removed after it was listed
    AddFile("a.mp3", "a");
    AddFile("b.mp3", "b");
    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(Kinds(0), (std::vector<FailKind>{FailKind::Other, FailKind::Other}));
    EXPECT_EQ(report.destinations[0].failed[0].failure.error, ENOENT);

    temp.MakeFolder("cat");
    plan.folder = temp.Join("cat");
    // This file is pushed straight onto plan.files, so it adds nothing to totalBytes. a.mp3 and
    // b.mp3 remain in the plan and are copied on this second Run.
    plan.files.push_back({temp.Join("src/deleted-after-search.mp3"), 5});
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Kinds(0), std::vector<FailKind>{FailKind::SourceUnreadable});
    EXPECT_EQ(report.destinations[0].failed[0].target, temp.Join("cat/deleted-after-search.mp3"));
    EXPECT_EQ(EntryNames(*plan.folder), (QList<QByteArray>{"a.mp3", "b.mp3"}));
}

TEST_F(CopyRunTest, ManyFilesSpanSeveralFlushesAndStillNumberRepeatedNames) {
    plan.toFolder = true;
    temp.MakeFolder("cat");
    plan.folder = temp.Join("cat");
    for (int i = 0; i < 2100; ++i) AddFile("many/" + QByteArray::number(i) + ".mp3", QByteArray::number(i));
    // This file comes after 2100 others, so its clash with "0.mp3" must still be seen to get "0
    // (2).mp3".
    AddFile("later/0.mp3", "same name as the first, in a later flush");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(EntryNames(*plan.folder).size(), 2101);
    EXPECT_EQ(ReadBytes(*plan.folder + "/0.mp3"), "0");
    EXPECT_EQ(ReadBytes(*plan.folder + "/0 (2).mp3"), "same name as the first, in a later flush");
    EXPECT_EQ(ReadBytes(*plan.folder + "/2099.mp3"), "2099");
}

// The extension folder keeps the extension's case ("MP3" and "mp3" are two folders here), and a
// file with no extension goes into a folder of its own name.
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
    EXPECT_EQ(ReadBytes(temp.Join("f/mp3/kept (2).mp3")), "would replace") << "another file had its name";
    EXPECT_EQ(EntryNames(temp.Join("f/mp3")), (QList<QByteArray>{"a.mp3", "kept (2).mp3", "kept.mp3"}));
    EXPECT_EQ(bytesDone, 2 * plan.totalBytes) << "the bar counts every file once per drive";
    // 4 files × 2 drives gives 8 files done, and the bytes likewise come to twice the total.
    EXPECT_EQ(filesDone, 8);
}

TEST_F(CopyRunTest, WhatCannotGoToADriveIsCountedPerFileAndDrive) {
    // No mountDevice is set and its folder is never made.
    RemovableDrive gone;  // pulled since it was listed: its mount folder is no more
    gone.letter = QChar('G');
    gone.mountPoint = temp.Join("g");
    plan.drives = {Drive('E', "e"), gone, Drive('F', "f")};
    // A plain file named "mp4" blocks the extension folder, so both .mp4 files fail on F with
    // ENOTDIR and the file is left unchanged.
    temp.WriteFile("f/mp4", "a file where the extension folder would be");
    AddFile("a.mp3", "a");
    AddFile("b.mp4", "b");
    AddFile("c.mp4", "c");

    // Three files to the drive that did not resolve, two .mp4 files to F.
    EXPECT_EQ(Run(), 5);
    // Destinations follow the plan's drive order: 0 is E, 1 is G and 2 is F.
    EXPECT_EQ(Kinds(1), std::vector<FailKind>(3, FailKind::DriveGone));
    EXPECT_EQ(Kinds(2), std::vector<FailKind>(2, FailKind::Other));
    EXPECT_EQ(report.destinations[2].failed[0].failure.error, ENOTDIR);
    EXPECT_EQ(EntryNames(temp.Join("e")), (QList<QByteArray>{"mp3", "mp4"}));
    EXPECT_EQ(EntryNames(temp.Join("f")), (QList<QByteArray>{"mp3", "mp4"}));
    EXPECT_EQ(ReadBytes(temp.Join("f/mp4")), "a file where the extension folder would be");
    EXPECT_EQ(ReadBytes(temp.Join("f/mp3/a.mp3")), "a");
}

TEST_F(CopyRunTest, ExtensionFolderThatIsALinkIsNotFollowed) {
    plan.drives = {Drive('E', "e")};
    temp.MakeFolder("off-the-stick");
    // e/mp3 is a symlink to a folder outside the drive; the copy must fail with ENOTDIR and write
    // nothing through it.
    ASSERT_EQ(symlink(temp.Join("off-the-stick").constData(), temp.Join("e/mp3").constData()), 0);
    AddFile("a.mp3", "a");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(report.destinations[0].failed[0].failure.error, ENOTDIR);
    EXPECT_TRUE(EntryNames(temp.Join("off-the-stick")).isEmpty());
}

TEST_F(CopyRunTest, StickSwappedSinceItWasListedGetsNothing) {
    temp.MakeFolder("e");
    plan.drives = {Drive('E', "e"), Drive('F', "f")};
    // Pulled, and another stick mounted at the same folder, after the drive was ticked.
    TmpfsMount other(temp.Join("e"), "size=4m");
    if (!other.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    AddFile("a.mp3", "a");
    AddFile("b.mp3", "b");

    EXPECT_EQ(Run(), 2);
    EXPECT_EQ(Kinds(0), std::vector<FailKind>(2, FailKind::DriveGone));
    EXPECT_TRUE(EntryNames(temp.Join("e")).isEmpty());
    EXPECT_EQ(EntryNames(temp.Join("f/mp3")), (QList<QByteArray>{"a.mp3", "b.mp3"}));
}

// A copy killed mid-way, then run again: no temporary is left, and every target is either
// absent or the whole of its source.
TEST_F(CopyRunTest, KilledCopyThenASecondOneLeavesOnlyWholeFiles) {
    SlowStick stick(4'000'000);
    REQUIRE_MOUNTED(stick);
    RemovableDrive drive;
    drive.letter = QChar('D');
    drive.mountPoint = stick.Path();
    drive.mountDevice = *DeviceOf(drive.mountPoint);
    plan.drives = {drive};
    // Six files of 2 MiB each, each filled with its own letter.
    for (int i = 0; i < 6; ++i) AddFile("song" + QByteArray::number(i) + ".mp3", QByteArray(2 << 20, char('a' + i)));

    // The child runs the whole copy, and _exit ends it without running the process's exit
    // handlers. The parent only watches the files.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CopyJob job(plan);
        job.Start();
        job.Wait();
        _exit(0);
    }
    // Killed once the first files are whole and another is half-way.
    auto written = [&] {
        int whole = 0;
        for (const QByteArray& name : EntryNames(stick.BackingPath() + "/mp3")) whole += !name.startsWith(".tarn-");
        return whole;
    };
    WaitUntil([&] { return written() >= 2; }, 20000);
    // Gives the copy time to get partway into another file, so the kill leaves a partial temporary
    // behind.
    QThread::msleep(250);
    // SIGKILL cannot be caught, so the child gets no chance to clean up.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_LT(written(), 6) << "killed before the end";
    EXPECT_FALSE(EntryNames(stick.BackingPath() + "/.tarn-staging").isEmpty()) << "the killed copy left a temporary";

    // The second copy runs in this process and must both finish the files and remove what the
    // killed one left.
    EXPECT_EQ(Run(), 0);
    for (const QByteArray& name : EntryNames(stick.BackingPath() + "/mp3")) {
        EXPECT_FALSE(name.startsWith(".tarn-")) << name.constData();
        EXPECT_TRUE(ReadBytes(stick.BackingPath() + "/mp3/" + name) == ReadBytes(temp.Join("src/" + name)));
    }
    EXPECT_EQ(EntryNames(stick.BackingPath() + "/mp3").size(), 6);
    // Only "mp3" remains at the root, so the staging folder is gone.
    EXPECT_EQ(EntryNames(stick.BackingPath()), QList<QByteArray>{"mp3"});
}

}  // namespace

// The owner hears of each phase's end when it comes, once, on its own thread, without looking:
// the checks, then (once started) the writers; and a copy stopped before any destination was
// known still says its writers are done.
TEST_F(CopyRunTest, SaysOnceWhenItsChecksAndItsWritersEnd) {
    // The second pass uses new folders: d and e already hold song.mp3 from the first pass, which
    // would make it present and mask whether the stop took effect.
    for (const bool stopEarly : {false, true}) {
        SCOPED_TRACE(stopEarly ? "stopped before the checks" : "left to run");
        // PlanDriveCopy starts with no files; AddFile then adds the one song and its bytes.
        plan = PlanDriveCopy({}, {Drive('D', stopEarly ? "d2" : "d"), Drive('E', stopEarly ? "e2" : "e")});
        AddFile("song.mp3", "la la la");
        CopyJob job(plan);
        QStringList heard;
        QObject context;
        // The checks' handler is what starts the job, so writers begin only after the checks end.
        // The context object makes each lambda run on its thread.
        QObject::connect(&job, &CopyJob::ChecksEnded, &context, [&] {
            heard << QStringLiteral("checks");
            job.Start();
        });
        QObject::connect(&job, &CopyJob::WritersEnded, &context, [&] { heard << QStringLiteral("writers"); });
        // Stop comes before Check, yet both signals are still expected, in the same order.
        if (stopEarly) job.Stop();
        job.Check();
        EXPECT_TRUE(WaitUntil([&] { return heard.size() == 2; }));
        // Waits a further 100 without expecting anything, so a repeated signal would show up as a
        // third entry.
        WaitUntil([] { return false; }, 100);  // a second word would come now
        EXPECT_EQ(heard, (QStringList{"checks", "writers"}));
        EXPECT_TRUE(job.Finished());
        const CopyReport report = job.Report();
        // One song on two drives makes 2 copies.
        EXPECT_EQ(report.Copied(), stopEarly ? 0 : 2);
        EXPECT_EQ(report.stopped, stopEarly);
    }
}
