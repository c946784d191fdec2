// Nothing on a stick turns a copy against the user's data: links put in place of folders or
// found files, names that look like Tarn's own, pipes, read-only sticks, a second copy at once,
// a killed copy, and a low limit on open files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "copy/copyjob.h"
#include "copy/copyplan.h"
#include "fs/filecopy.h"
#include "support/fatimage.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/slowstick.h"
#include "support/tempfolder.h"
#include "support/vfatstick.h"
#include "support/waituntil.h"
#include "text/paths.h"

namespace {

RemovableDrive DriveAt(const QByteArray& mountPoint, char letter) {
    RemovableDrive drive;
    drive.letter = QChar(letter);
    drive.mountPoint = mountPoint;
    struct stat info;
    if (stat(mountPoint.constData(), &info) == 0) drive.mountDevice = info.st_dev;
    return drive;
}

CopyReport RunCopy(const CopyPlan& plan) {
    CopyJob job(plan);
    job.Start();
    job.Wait();
    return job.Report();
}

// Every path below a folder, relative to it, links not followed.
QList<QByteArray> TreeOf(const QByteArray& folder) {
    QList<QByteArray> paths;
    QDirIterator it(QFile::decodeName(folder), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) paths << QFile::encodeName(it.next()).mid(folder.size() + 1);
    std::sort(paths.begin(), paths.end());
    return paths;
}

class CopySafety : public ::testing::Test {
  protected:
    FoundFile Source(const QByteArray& rel, const QByteArray& content) {
        sources.WriteFile(rel, content);
        return {sources.Join(rel), content.size()};
    }
    std::vector<FailKind> Kinds(const DestinationReport& report) const {
        std::vector<FailKind> kinds;
        for (const NotCopied& failed : report.failed) kinds.push_back(failed.failure.kind);
        return kinds;
    }

    TempFolder sources;
    TempFolder place;
};

// A link put in place of the extension folder mid-copy: no file goes through it, the user's
// file where it points is left alone, and what is counted as copied is on the stick. The stick
// is a folder of the local disk: a FUSE pass-through fixture turns the folders Tarn holds open
// back into paths, and would follow the link itself. A film found on a stick that stops
// answering holds the copy for a few seconds, as a slow stick would, once the first songs have
// their names; it has changed since it was found, so it fails, and the songs after it come when
// the batch of songs before it has failed for the link.
TEST_F(CopySafety, ExtensionFolderSwappedForALinkMidCopySendsNothingOffTheStick) {
    SlowStick holding(0);
    REQUIRE_MOUNTED(holding);
    place.WriteFile("elsewhere/.tarn-notes.lock", "the user's notes");
    place.MakeFolder("stick");
    // Empty files: thousands of files with data are slow to remove on a disk mounted with discard.
    std::vector<FoundFile> files;
    auto add = [&](const char* prefix, int count) {
        for (int i = 0; i < count; ++i) files.push_back(Source(prefix + QByteArray::number(i) + ".mp3", {}));
    };
    constexpr int kBefore = 5000;
    add("before", kBefore);
    holding.Freeze();
    place.WriteFile("film.avi", "held");
    ASSERT_EQ(rename(place.Join("film.avi").constData(), (holding.BackingPath() + "/film.avi").constData()), 0);
    files.push_back({holding.Path() + "/film.avi", 5});
    add("after", 100);

    CopyJob job(PlanDriveCopy(files, {DriveAt(place.Join("stick"), 'D')}));
    job.Start();
    const QByteArray mp3 = place.Join("stick/mp3");
    int named = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
        const int before = std::exchange(named, int(EntryNames(mp3).size()));
        return job.Progress().filesDone == kBefore && named > 0 && named == before;
        },
        60000));
    ASSERT_EQ(rename(mp3.constData(), (mp3 + ".old").constData()), 0);
    ASSERT_EQ(symlink(place.Join("elsewhere").constData(), mp3.constData()), 0);
    QThread::msleep(2500);
    holding.Thaw();
    job.Wait();
    const CopyReport report = job.Report();

    EXPECT_EQ(TreeOf(place.Join("elsewhere")), QList<QByteArray>{".tarn-notes.lock"});
    EXPECT_EQ(ReadBytes(place.Join("elsewhere/.tarn-notes.lock")), "the user's notes");
    ASSERT_EQ(report.destinations.size(), 1u);
    int whole = 0;
    for (const FoundFile& file : files) {
        const QByteArray copy = mp3 + ".old/" + FileNameOf(file.path);
        whole += PathExists(copy) && ReadBytes(copy) == ReadBytes(file.path);
    }
    // The songs' folder was swapped before their last check, so they cannot be checked where they
    // were named: they count as failed, saying it is no folder now, though they lie whole in the
    // moved folder.
    for (const NotCopied& failed : report.destinations[0].failed) {
        if (FileNameOf(failed.source) != "film.avi") {
            EXPECT_EQ(failed.failure.error, ENOTDIR);
        }
    }
    EXPECT_LE(report.destinations[0].copied, whole) << "every file counted as copied is on the stick, whole";
    EXPECT_EQ(report.destinations[0].copied + report.Failed(), int(files.size()));
}

// A found file swapped for a link after the search, or changed in size, is not copied: the
// private file a link points at never reaches the stick.
TEST_F(CopySafety, FoundFileSwappedForALinkOrChangedIsNotCopied) {
    place.WriteFile("private/secret.txt", QByteArray(5000, 's'));
    struct Case {
        const char* what;
        std::function<void(const QByteArray& source)> change;
    };
    const std::vector<Case> cases =
        {
            {"a link to a private file of the same size",
             [&](const QByteArray& source) {
        unlink(source.constData());
        ASSERT_EQ(symlink(place.Join("private/secret.txt").constData(), source.constData()), 0);
             }},
            {"rewritten at another size",
             [&](const QByteArray& source) { sources.WriteFile(source.mid(sources.Path().size() + 1), "short"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder stick;
        const FoundFile found = Source("song.mp3", QByteArray(5000, 'm'));
        c.change(found.path);

        const CopyReport report = RunCopy(PlanDriveCopy({found}, {DriveAt(stick.Path(), 'D')}));
        ASSERT_EQ(report.destinations.size(), 1u);
        EXPECT_EQ(report.destinations[0].copied, 0);
        EXPECT_EQ(Kinds(report.destinations[0]), std::vector<FailKind>{FailKind::SourceChanged});
        EXPECT_FALSE(PathExists(stick.Join("mp3/song.mp3")));
        for (const QByteArray& rel : TreeOf(stick.Path()))
            EXPECT_FALSE(ReadBytes(stick.Join(rel)) == ReadBytes(place.Join("private/secret.txt"))) << rel.constData();
    }
}

// Only what Tarn itself made is ever removed: names of its exact form in its own staging
// place, whose run no live copy holds.
TEST_F(CopySafety, OnlyTarnsOwnAbandonedFilesAreRemoved) {
    TempFolder stick;
    const QList<QByteArray> users = {
        "mp3/.tarn-notes.lock",
        "mp3/.tarn-my-song.part",
        "mp3/.tarn-abc-1.part",
        ".tarn-notes.lock",
        ".tarn-staging/notes.lock",
        ".tarn-staging/0123456789ABCDEF.lock",
        ".tarn-staging/0123456789abcdef-x.part",
        ".tarn-staging/0123456789abcde-1.part",
        ".tarn-staging/0123456789abcdef-1.part.mp3",
        ".tarn-staging/0123456789abcdef-01.part",
        ".tarn-staging/keep/fedcba9876543210-0.part",
    };
    for (const QByteArray& rel : users) stick.WriteFile(rel, "the user's " + rel);
    // A killed copy's run: its lock is held by no one.
    const QList<QByteArray> abandoned = {
        ".tarn-staging/fedcba9876543210.lock", ".tarn-staging/fedcba9876543210-0.part",
        ".tarn-staging/fedcba9876543210-17.part",
        ".tarn-staging/00000000000000aa-3.part",  // a temporary whose lock is gone
    };
    for (const QByteArray& rel : abandoned) stick.WriteFile(rel, "left by a killed copy");

    const CopyReport report = RunCopy(PlanDriveCopy({Source("a.mp3", "a")}, {DriveAt(stick.Path(), 'D')}));
    EXPECT_EQ(report.Copied(), 1);
    for (const QByteArray& rel : users) EXPECT_EQ(ReadBytes(stick.Join(rel)), "the user's " + rel) << rel.constData();
    for (const QByteArray& rel : abandoned) EXPECT_FALSE(PathExists(stick.Join(rel))) << rel.constData();
    EXPECT_EQ(ReadBytes(stick.Join("mp3/a.mp3")), "a");
}

// Two copies onto one FUSE exFAT stick at once, where neither a no-replace rename nor a link is
// offered: no file is replaced, so each name is counted as copied once.
TEST_F(CopySafety, TwoCopiesAtOnceOntoAFuseExfatStickNeverReplaceEachOthersFiles) {
    FatImage card(FatKind::Exfat, 64 << 20);
    REQUIRE_MOUNTED(card);
    constexpr int kNames = 300;
    std::vector<FoundFile> first, second;
    for (int i = 0; i < kNames; ++i) {
        const QByteArray name = "song" + QByteArray::number(i) + ".mp3";
        first.push_back(Source("first/" + name, "first " + name));
        second.push_back(Source("second/" + name, "second copy's " + name));
    }
    const RemovableDrive drive = DriveAt(card.Path(), 'D');
    CopyReport reports[2];
    std::thread other([&] { reports[1] = RunCopy(PlanDriveCopy(second, {drive})); });
    reports[0] = RunCopy(PlanDriveCopy(first, {drive}));
    other.join();

    EXPECT_EQ(reports[0].Failed() + reports[1].Failed(), 0);
    EXPECT_EQ(reports[0].Copied() + reports[1].Copied(), kNames) << "a file counted twice was replaced";
    int fromFirst = 0;
    for (int i = 0; i < kNames; ++i) {
        const QByteArray name = "song" + QByteArray::number(i) + ".mp3";
        const QByteArray bytes = ReadBytes(card.Path() + "/mp3/" + name);
        EXPECT_TRUE(bytes == "first " + name || bytes == "second copy's " + name) << name.constData();
        fromFirst += bytes == "first " + name;
    }
    EXPECT_EQ(fromFirst, reports[0].Copied());
    EXPECT_EQ(TreeOf(card.Path()).size(), kNames + 1) << "nothing of Tarn's is left";
}

// A pipe named like a lock, where Tarn looks for its own, never holds the copy.
TEST_F(CopySafety, PipeNamedLikeALockNeverHangsTheCopy) {
    VfatStick stick;
    REQUIRE_MOUNTED(stick);
    const QList<QByteArray> pipes = {"mp3/.tarn-0123456789abcdef.lock", ".tarn-staging/0123456789abcdef.lock",
                                     ".tarn-staging/fedcba9876543210-0.part"};
    QDir().mkpath(QFile::decodeName(stick.Path() + "/mp3"));
    QDir().mkpath(QFile::decodeName(stick.Path() + "/.tarn-staging"));
    for (const QByteArray& rel : pipes) ASSERT_EQ(mkfifo((stick.Path() + '/' + rel).constData(), 0644), 0);

    CopyJob job(PlanDriveCopy({Source("a.mp3", "a")}, {DriveAt(stick.Path(), 'D')}));
    job.Start();
    const bool ended = WaitUntil([&] { return job.Finished(); }, 20000);
    if (!ended) {
        // Lets a reader held by a pipe go, so the test can end.
        for (const QByteArray& rel : pipes) close(open((stick.Path() + '/' + rel).constData(), O_WRONLY | O_NONBLOCK));
    }
    job.Wait();
    EXPECT_TRUE(ended) << "the copy was held by a pipe";
    EXPECT_EQ(job.Report().Copied(), 1);
    EXPECT_EQ(ReadBytes(stick.Path() + "/mp3/a.mp3"), "a");
    for (const QByteArray& rel : pipes) {
        struct stat info;
        EXPECT_TRUE(lstat((stick.Path() + '/' + rel).constData(), &info) == 0 && S_ISFIFO(info.st_mode))
            << rel.constData();
    }
}

// A copy killed while it writes one folder leaves temporaries; the next copy onto the stick
// removes them, though it writes only to another folder, and leaves nothing of its own.
TEST_F(CopySafety, KilledCopysLeftoversAreRemovedByTheNextCopyWhereverTheyAre) {
    SlowStick stick(4'000'000);
    REQUIRE_MOUNTED(stick);
    const RemovableDrive drive = DriveAt(stick.Path(), 'D');
    std::vector<FoundFile> films;
    for (int i = 0; i < 4; ++i)
        films.push_back(Source("film" + QByteArray::number(i) + ".avi", QByteArray(3 << 20, char('f' + i))));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RunCopy(PlanDriveCopy(films, {drive}));
        _exit(0);
    }
    auto partial = [&] {
        for (const QByteArray& rel : TreeOf(stick.BackingPath()))
            if (rel.endsWith(".part")) return true;
        return false;
    };
    const bool writing = WaitUntil(partial, 20000);
    QThread::msleep(200);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(writing);
    ASSERT_TRUE(partial()) << "the killed copy left a temporary";

    const CopyReport report = RunCopy(PlanDriveCopy({Source("a.mp3", "a")}, {drive}));
    EXPECT_EQ(report.Copied(), 1);
    for (const QByteArray& rel : TreeOf(stick.BackingPath())) {
        EXPECT_FALSE(rel.contains(".tarn")) << rel.constData();
        if (rel.startsWith("avi/")) {
            EXPECT_TRUE(ReadBytes(stick.BackingPath() + '/' + rel) == ReadBytes(sources.Join(rel.mid(4))))
                << rel.constData();
        }
    }
    EXPECT_EQ(ReadBytes(stick.BackingPath() + "/mp3/a.mp3"), "a");
}

// A read-only stick: the files already on it are there, not failed; the others fail as
// read-only, and nothing is made.
TEST_F(CopySafety, ReadOnlyStickCountsFilesAlreadyThereAsPresent) {
    place.WriteFile("stick/mp3/a.mp3", "on the stick before");
    const QByteArray stick = place.Join("stick");
    if (mount(stick.constData(), stick.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "this machine does not let the test bind-mount a folder";
    const bool readOnly = mount(nullptr, stick.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    const std::vector<FoundFile> files = {Source("a.mp3", "on the stick before"), Source("b.mp3", "new"),
                                          Source("c.avi", "new folder")};

    const CopyReport report = readOnly ? RunCopy(PlanDriveCopy(files, {DriveAt(stick, 'D')})) : CopyReport{};
    umount2(stick.constData(), MNT_DETACH);
    ASSERT_TRUE(readOnly);
    ASSERT_EQ(report.destinations.size(), 1u);
    EXPECT_EQ(report.destinations[0].present.size(), 1u);
    EXPECT_EQ(report.destinations[0].copied, 0);
    EXPECT_EQ(Kinds(report.destinations[0]), std::vector<FailKind>(2, FailKind::ReadOnly));
    EXPECT_EQ(TreeOf(stick), (QList<QByteArray>{"mp3", "mp3/a.mp3"}));
    EXPECT_EQ(ReadBytes(stick + "/mp3/a.mp3"), "on the stick before");
}

// Runs the copy in a child process allowed at most `limit` open files; its copied and failed
// counts ({-1, -1} when it died).
std::pair<int, int> CopyWithOpenFilesAtMost(rlim_t limit, const CopyPlan& plan) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {-1, -1};
    const pid_t child = fork();
    if (child == 0) {
        rlimit most;
        getrlimit(RLIMIT_NOFILE, &most);
        most.rlim_cur = limit;
        setrlimit(RLIMIT_NOFILE, &most);
        const CopyReport report = RunCopy(plan);
        const int counts[2] = {report.Copied(), report.Failed()};
        (void)!write(pipeFds[1], counts, sizeof counts);
        _exit(0);
    }
    close(pipeFds[1]);
    int counts[2] = {-1, -1};
    if (child > 0 && read(pipeFds[0], counts, sizeof counts) != ssize_t(sizeof counts)) counts[0] = counts[1] = -1;
    if (child > 0) waitpid(child, nullptr, 0);
    close(pipeFds[0]);
    return {counts[0], counts[1]};
}

// With 256 descriptors allowed, ten sticks with 32 extension folders each still get every
// file: descriptors do not grow with destinations times folders.
TEST_F(CopySafety, TenSticksAndManyExtensionFoldersFitALowLimitOnOpenFiles) {
    std::vector<FoundFile> files;
    for (int ext = 0; ext < 32; ++ext)
        for (int i = 0; i < 4; ++i)
            files.push_back(
                Source("f" + QByteArray::number(i) + ".e" + QByteArray::number(ext), QByteArray::number(i)));
    struct Case {
        const char* what;
        bool fuse;
    };
    for (const Case& c : {Case{"folders on the local disk", false}, Case{"FUSE FAT sticks", true}}) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<VfatStick>> sticks;
        std::vector<std::unique_ptr<TempFolder>> folders;
        std::vector<RemovableDrive> drives;
        for (int i = 0; i < 10; ++i) {
            QByteArray root;
            if (c.fuse) {
                sticks.push_back(std::make_unique<VfatStick>());
                REQUIRE_MOUNTED(*sticks.back());
                root = sticks.back()->Path();
            } else {
                folders.push_back(std::make_unique<TempFolder>());
                root = folders.back()->Path();
            }
            drives.push_back(DriveAt(root, char('D' + i)));
        }
        const auto [copied, failed] = CopyWithOpenFilesAtMost(256, PlanDriveCopy(files, drives));
        EXPECT_EQ(copied, 10 * 32 * 4);
        EXPECT_EQ(failed, 0);
        for (const RemovableDrive& drive : drives) EXPECT_EQ(ReadBytes(drive.mountPoint + "/e31/f3.e31"), "3");
    }
}

// The last check of a stick whose files lie in more folders than the process may open at once
// still reads every file: it does not hold all the stick's folders open together.
TEST_F(CopySafety, LastCheckOfMoreFoldersThanOpenFilesAllowedReadsThemAll) {
    std::vector<FoundFile> files;
    for (int ext = 0; ext < 200; ++ext) files.push_back(Source("f.e" + QByteArray::number(ext), "small"));
    place.MakeFolder("stick");
    const auto [copied, failed] =
        CopyWithOpenFilesAtMost(128, PlanDriveCopy(files, {DriveAt(place.Join("stick"), 'D')}));
    EXPECT_EQ(copied, 200);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(ReadBytes(place.Join("stick/e199/f.e199")), "small");
}

}  // namespace
