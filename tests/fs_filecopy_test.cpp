/*
 * Tests that copying files onto a folder never harms what is already there, leaves no stray files
 * and reports each outcome truly. Each test writes its sources with TempFolder, turns each into a
 * SourceFile through Found, stages it with CopyBatch::Add under a name in a root opened by
 * CopyRoot::Open, then settles the batch with Settle or SettleDue and reads the outcomes back by
 * tag through TakeSettled. The EitherWay suite runs each single-file case four ways: every file
 * flushed alone or as a batch, on the local disk or on a FUSE FAT stick. The Batch fixture uses
 * the local disk and a few sticks, and covers batch behaviour: names skipped or already taken,
 * settling on a background thread, a batch ended early, and clearing temporaries left by a killed
 * process. Most tests end by listing the target folder, so each also checks that no temporary,
 * lock or staging folder is left behind.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <QFile>
#include <QRandomGenerator>

#include <numeric>

#include "fs/filecopy.h"
#include "fs/openfolder.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "support/vfatstick.h"
#include "support/waituntil.h"
#include "text/paths.h"

namespace {

// Fills size/4 whole 32-bit words from the global generator, then sets the remaining 0 to 3 bytes
// from their own index. For size 17, four words cover bytes 0 to 15 and byte 16 gets char(16); for
// size 1 no word is drawn and the single byte is 0.
QByteArray RandomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    for (qsizetype i = size / 4 * 4; i < size; ++i) bytes[i] = char(i);
    return bytes;
}

// True only when the file opens for writing and every byte is written; the path is raw bytes,
// decoded to a QString for QFile.
bool WriteAt(const QByteArray& path, const QByteArray& content) {
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// readlink does not add a terminating zero, so only the n bytes it returns are kept; a failure
// (not a link, or missing) gives an empty array.
QByteArray LinkText(const QByteArray& path) {
    char buffer[4096];
    const ssize_t n = readlink(path.constData(), buffer, sizeof buffer);
    return n < 0 ? QByteArray() : QByteArray(buffer, n);
}

// A source as the search found it: its size now (0 when it cannot be had).
SourceFile Found(const QByteArray& path) {
    // Opens the folder following a final link, then stats the name itself without following it, so
    // a link as source reports the link's own size. A folder that cannot be opened or a name that
    // is missing gives size 0, and the copy is still handed the path so that it reports the
    // failure itself.
    const auto [folder, name] = SplitPath(path);
    const std::expected<Fd, int> opened = OpenFolder(folder, LastLink::Follow);
    struct stat info;
    const bool known = opened && fstatat(opened->get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    return {path, known ? qint64(info.st_size) : 0};
}

// What became of a batch's files once all are settled, as a copy counts them.
struct Tally {
    int copied = 0;
    int present = 0;
    int failed = 0;
};
// Settles everything still pending, then counts each settled file's outcome; an outcome other than
// these three is counted in no field.
Tally Commit(CopyBatch& batch) {
    batch.Settle();
    Tally tally;
    for (const Settled& settled : batch.TakeSettled()) {
        tally.copied += settled.outcome == CopyOutcome::Copied;
        tally.present += settled.outcome == CopyOutcome::Present;
        tally.failed += settled.outcome == CopyOutcome::Failed;
    }
    return tally;
}

// The root a batch writes to, opened as a copy opens it.
std::shared_ptr<const CopyRoot> RootAt(const QByteArray& path) {
    // A root that fails to open fails the calling test with its errno text and yields a null root;
    // the errno 0 in the success branch only keeps the expression valid.
    const std::expected<std::shared_ptr<const CopyRoot>, Failure> opened = CopyRoot::Open(path, std::nullopt);
    EXPECT_TRUE(opened) << path.constData() << ": " << strerror(opened ? 0 : opened.error().error);
    return opened.value_or(nullptr);
}

// Both ways of settling must treat the user's files alike: each file flushed on its own, or a
// batch flushed as a whole; on the local disk (written nameless) and on a FUSE FAT stick
// (written in the staging folder).
enum class Way { Single, Batch };
struct Place {
    Way way;
    bool stick;
};

// Opens the target's folder as the root, so a missing folder or a file in its place fails here
// with kind Other. Single sets flushEachFile and Batch leaves it clear. A staging result other
// than Copied (Present, Failed, Stopped) is returned at once, since nothing is left pending.
// Otherwise the batch is settled and exactly one settled entry must come back, carrying tag 7,
// which proves the tag reaches the report.
CopyResult CopyBy(Way way, const QByteArray& source, const QByteArray& target, const CopyControl& control = {}) {
    const auto [folder, name] = SplitPath(target);
    const std::expected<std::shared_ptr<const CopyRoot>, Failure> opened = CopyRoot::Open(folder, std::nullopt);
    if (!opened) return {CopyOutcome::Failed, opened.error()};
    CopyBatch::Limits limits;
    limits.flushEachFile = way == Way::Single;
    CopyBatch batch(*opened, limits, control);
    // The empty second argument puts the file at the root itself; other tests pass a subfolder
    // such as "mp3", which Add creates under the root.
    const CopyResult staged = batch.Add(Found(source), {}, name, 7);
    if (staged.outcome != CopyOutcome::Copied) return staged;
    batch.Settle();
    const std::vector<Settled> settled = batch.TakeSettled();
    EXPECT_EQ(settled.size(), 1u);
    // After a wrong count has already failed the test, a default result is returned so the caller
    // still gets a value.
    if (settled.size() != 1) return {};
    EXPECT_EQ(settled[0].tag, 7u);
    return {settled[0].outcome, settled[0].failure};
}

class EitherWay : public ::testing::TestWithParam<Place> {
  protected:
    // On the stick the out folder is made on the mounted stick; on the local disk it is made
    // inside temp. Sources stay in temp on the local disk either way.
    void SetUp() override {
        if (GetParam().stick) {
            stick = std::make_unique<VfatStick>();
            REQUIRE_MOUNTED(*stick);
            ASSERT_EQ(mkdir(Out().constData(), 0755), 0);
        } else {
            temp.MakeFolder("out");
        }
    }
    CopyOutcome Copy(const QByteArray& source, const QByteArray& target) { return Result(source, target).outcome; }
    CopyResult Result(const QByteArray& source, const QByteArray& target, const CopyControl& control = {}) {
        return CopyBy(GetParam().way, source, target, control);
    }
    // Out is always the folder the copies go to; on the stick it sits one level below the stick's
    // root, so the stick's root must list only "out" when nothing stray is left.
    QByteArray Out() const { return stick ? stick->Path() + "/out" : temp.Join("out"); }
    // What a test of a small, full or read-only disk mounts a tmpfs for.
    bool OnStick() const { return GetParam().stick; }

    // Holds every source, and the out folder too when the test runs on the local disk.
    TempFolder temp;
    // Null on the local disk; set and mounted in SetUp otherwise.
    std::unique_ptr<VfatStick> stick;
};

TEST_P(EitherWay, CopiesBytesModeAndModificationTime) {
    const QByteArray name = "\xb8\xe8 song.mp3";  // not UTF-8: the bytes are the name
    // An empty file, a single byte, and 3145745 bytes, which is 3 MiB plus 17, so RandomBytes
    // fills one byte from its index and the copy must carry a final stretch that is not a whole
    // MiB.
    for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(3 << 20) + 17}) {
        SCOPED_TRACE(size);
        const QByteArray content = RandomBytes(size);
        // The size prefix gives each round its own name, so an earlier round's target cannot make
        // a later copy report Present.
        const QByteArray source = temp.Join("src/" + QByteArray::number(size) + name);
        temp.WriteFile("src/" + QByteArray::number(size) + name, content);
        // The mode and the time are set on the source so the target can be checked for exactly
        // these values, 0640 and 1234567890, below.
        chmod(source.constData(), 0640);
        SetModTime(source, 1234567890);
        const QByteArray target = Out() + "/" + QByteArray::number(size) + name;

        EXPECT_EQ(Copy(source, target), CopyOutcome::Copied);
        EXPECT_EQ(ReadBytes(target), content);
        EXPECT_EQ(ModTime(target), 1234567890);
        struct stat info;
        ASSERT_EQ(stat(target.constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
    }
    // Three entries, one for each size, is all that may remain after the three copies.
    EXPECT_EQ(EntryNames(Out()).size(), 3) << "no temporary file is left";
    if (OnStick()) {
        EXPECT_EQ(EntryNames(stick->Path()), QList<QByteArray>{"out"}) << "nor a staging folder";
    }
}

// Each kind of entry already holding the target name must make the copy report Present and stay
// exactly as it was. The link cases also prove that the copy never writes through a link: through
// kept.mp3 it would overwrite "kept", and through the dangling link it would create nowhere.mp3.
TEST_P(EitherWay, LeavesWhateverHoldsTheTargetNameAlone) {
    temp.WriteFile("src/a.mp3", "new");
    temp.WriteFile("elsewhere/kept.mp3", "kept");
    struct Case {
        const char* what;
        std::function<void(const QByteArray& target)> make;
        std::function<void(const QByteArray& target)> check;
    };
    const QByteArray kept = temp.Join("elsewhere/kept.mp3");
    const QByteArray nowhere = temp.Join("elsewhere/nowhere.mp3");
    // Each case pairs a maker, which puts something at the target name, with a checker, which
    // proves that it is unchanged after the copy.
    const std::vector<Case> cases =
        {
            {"file", [&](auto& t) { ASSERT_TRUE(WriteAt(t, "old")); },
             [&](auto& t) { EXPECT_EQ(ReadBytes(t), "old"); }},
            {"folder", [&](auto& t) { ASSERT_EQ(mkdir(t.constData(), 0755), 0); },
             [&](auto& t) {
        struct stat info;
        EXPECT_TRUE(lstat(t.constData(), &info) == 0 && S_ISDIR(info.st_mode));
        EXPECT_TRUE(EntryNames(t).isEmpty());
             }},
            {"link", [&](auto& t) { ASSERT_EQ(symlink(kept.constData(), t.constData()), 0); },
             [&](auto& t) {
        EXPECT_EQ(LinkText(t), kept);
        EXPECT_EQ(ReadBytes(kept), "kept");
             }},
                            {"dangling link",
                             [&](auto& t) { ASSERT_EQ(symlink(nowhere.constData(), t.constData()), 0); },
                             [&](auto& t) {
        EXPECT_EQ(LinkText(t), nowhere);
        EXPECT_FALSE(PathExists(nowhere));
                             }},
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case label doubles as the target name, such as "dangling link", so each case starts
        // on a name no earlier case used.
        const QByteArray target = Out() + "/" + c.what;
        c.make(target);
        // The listing is taken after the occupant is made, so the comparison afterwards catches
        // only what the copy itself leaves, such as a temporary.
        const QList<QByteArray> before = EntryNames(Out());
        EXPECT_EQ(Copy(temp.Join("src/a.mp3"), target), CopyOutcome::Present);
        c.check(target);
        EXPECT_EQ(EntryNames(Out()), before);
    }
    // Only kept.mp3 may remain in elsewhere, so neither link led the copy to write beside or into
    // its target.
    EXPECT_EQ(EntryNames(temp.Join("elsewhere")), QList<QByteArray>{"kept.mp3"});
}

TEST_P(EitherWay, FailsWithoutLeavingAnything) {
    temp.MakeFolder("src/folder.mp3");
    const QByteArray fifo = temp.Join("src/pipe.mp3");
    ASSERT_EQ(mkfifo(fifo.constData(), 0644), 0);
    temp.WriteFile("src/real.mp3", "x");
    struct Case {
        const char* what;
        QByteArray source;
        QByteArray target;
        FailKind kind;
        int error;
    };
    // The first three cases fail on the source and so report SourceUnreadable, with the errno the
    // source gave. The last two fail in CopyBy when the target's folder is opened as a root, which
    // reports Other. An open of the pipe that waited for a writer would hang this test.
    const std::vector<Case> cases = {
        {"source gone", temp.Join("src/gone.mp3"), Out() + "/gone.mp3", FailKind::SourceUnreadable, ENOENT},
        {"source is a folder", temp.Join("src/folder.mp3"), Out() + "/folder.mp3", FailKind::SourceUnreadable, EISDIR},
        {"source is a pipe (must not block)", fifo, Out() + "/pipe.mp3", FailKind::SourceUnreadable, EINVAL},
        {"target folder gone", temp.Join("src/real.mp3"), Out() + "/missing/real.mp3", FailKind::Other, ENOENT},
        {"target folder is a file", temp.Join("src/real.mp3"), temp.Join("src/real.mp3") + "/real.mp3", FailKind::Other,
         ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CopyResult result = Result(c.source, c.target);
        EXPECT_EQ(result.outcome, CopyOutcome::Failed);
        EXPECT_EQ(result.failure.kind, c.kind);
        EXPECT_EQ(result.failure.error, c.error);
        // Checked after every case, so a failure that left a temporary is caught in the case that
        // made it.
        EXPECT_TRUE(EntryNames(Out()).isEmpty());
        if (OnStick()) {
            EXPECT_EQ(EntryNames(stick->Path()), QList<QByteArray>{"out"});
        }
    }
}

TEST_P(EitherWay, ReadOnlyTargetFolderFails) {
    if (OnStick()) GTEST_SKIP() << "a tmpfs stands for a read-only disk";
    // The third argument asks for a read-only mount, over Out, so the copy's first write into the
    // folder meets EROFS.
    TmpfsMount readOnly(Out(), "size=1m", true);
    if (!readOnly.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a read-only tmpfs";
    temp.WriteFile("src/a.mp3", "abc");
    const CopyResult result = Result(temp.Join("src/a.mp3"), Out() + "/a.mp3");
    EXPECT_EQ(result.outcome, CopyOutcome::Failed);
    EXPECT_EQ(result.failure.kind, FailKind::ReadOnly);
    EXPECT_EQ(result.failure.error, EROFS);
    EXPECT_TRUE(EntryNames(Out()).isEmpty());
}

TEST_P(EitherWay, FullDiskFailsAndLeavesTheSpaceFree) {
    if (OnStick()) GTEST_SKIP() << "a tmpfs stands for a full disk";
    TmpfsMount small(Out(), "size=1m");
    if (!small.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a small tmpfs";
    // 2 MiB cannot fit on the 1 MiB tmpfs, so the copy must run out of room part way.
    temp.WriteFile("src/big.mp3", RandomBytes(2 << 20));
    // 900 KiB leaves only about 124 KiB of the 1 MiB, so any part of the failed copy that still
    // held space would make this second copy fail.
    const QByteArray fits = RandomBytes(900 << 10);
    temp.WriteFile("src/fits.mp3", fits);

    const CopyResult result = Result(temp.Join("src/big.mp3"), Out() + "/big.mp3");
    EXPECT_EQ(result.outcome, CopyOutcome::Failed);
    EXPECT_EQ(result.failure.kind, FailKind::DiskFull);
    EXPECT_EQ(result.failure.error, ENOSPC);
    EXPECT_TRUE(EntryNames(Out()).isEmpty());
    // Nothing of the failed copy holds space: a file that nearly fills the disk still fits.
    EXPECT_EQ(Copy(temp.Join("src/fits.mp3"), Out() + "/fits.mp3"), CopyOutcome::Copied);
    EXPECT_EQ(ReadBytes(Out() + "/fits.mp3"), fits);
}

TEST_P(EitherWay, CopiesAcrossFileSystems) {
    if (OnStick()) GTEST_SKIP() << "across a tmpfs and the local disk";
    temp.MakeFolder("stick");
    // A 16 MiB tmpfs mounted inside temp gives a second file system beside the local disk for the
    // first hop.
    TmpfsMount stick(temp.Join("stick"), "size=16m");
    if (!stick.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    // Five MiB plus 3 bytes, copied there and back again. The modification time must survive both
    // hops.
    const QByteArray content = RandomBytes((5 << 20) + 3);
    temp.WriteFile("src/a.mp4", content);
    SetModTime(temp.Join("src/a.mp4"), 1500000000);

    ASSERT_EQ(Copy(temp.Join("src/a.mp4"), temp.Join("stick/a.mp4")), CopyOutcome::Copied);
    ASSERT_EQ(Copy(temp.Join("stick/a.mp4"), Out() + "/a.mp4"), CopyOutcome::Copied);
    EXPECT_EQ(ReadBytes(temp.Join("stick/a.mp4")), content);
    EXPECT_EQ(ReadBytes(Out() + "/a.mp4"), content);
    EXPECT_EQ(ModTime(Out() + "/a.mp4"), 1500000000);
}

TEST_P(EitherWay, LongFileReportsProgressInChunksAndCanBeStopped) {
    const QByteArray content = RandomBytes(8 << 20);
    temp.WriteFile("src/long.mp4", content);
    std::vector<qint64> steps;
    // The first member receives the byte counts as the copy goes; the second points to a stop
    // flag, and nullptr means nothing can stop this copy.
    const CopyControl watch{[&](qint64 bytes) { steps.push_back(bytes); }, nullptr};
    ASSERT_EQ(Result(temp.Join("src/long.mp4"), Out() + "/long.mp4", watch).outcome, CopyOutcome::Copied);
    // At least three callbacks for 8 MiB show that progress is reported in chunks within the file,
    // not once at its end.
    EXPECT_GE(steps.size(), 3u) << "the progress moves within the file";
    // The counts add up to the file's size, so each callback reports the bytes written since the
    // last one, not a running total.
    EXPECT_EQ(std::accumulate(steps.begin(), steps.end(), qint64(0)), content.size());
    EXPECT_EQ(ReadBytes(Out() + "/long.mp4"), content);

    std::atomic<bool> stop = false;
    qint64 written = 0;
    const CopyControl stopper{[&](qint64 bytes) {
        written += bytes;
        stop = true;  // as the user answering the stop question during the file
                              },
                              &stop};
    // The flag is raised at the first report, so the copy must stop with Stopped before it has
    // written all 8 MiB. Only the earlier long.mp4 may remain, so the stopped copy's temporary
    // must be gone.
    EXPECT_EQ(Result(temp.Join("src/long.mp4"), Out() + "/again.mp4", stopper).outcome, CopyOutcome::Stopped);
    EXPECT_LT(written, content.size());
    EXPECT_EQ(EntryNames(Out()), QList<QByteArray>{"long.mp4"}) << "the stopped file's temporary is removed";
}

TEST_P(EitherWay, SourceChangedWhileCopyingLeavesNothingUnderItsName) {
    struct Case {
        const char* what;
        std::function<void(const QByteArray& source)> change;
    };
    // One case makes the source longer, one makes it shorter, and one changes only its
    // modification time, so the time alone must be enough for the copy to see the change.
    const std::vector<Case> cases =
        {
            {"grows",
             [](const QByteArray& source) {
        QFile f(QFile::decodeName(source));
        // The comma runs the open and then the append; neither result is checked.
        f.open(QIODevice::Append), f.write("more");
             }},
            {"shrinks", [](const QByteArray& source) { ASSERT_EQ(truncate(source.constData(), 1000), 0); }},
            {"rewritten in place", [](const QByteArray& source) { SetModTime(source, 1000000000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own 4 MiB source, so one case's change cannot carry into the next.
        const QByteArray source = temp.Join(QByteArray("src/") + c.what + ".mp4");
        temp.WriteFile(QByteArray("src/") + c.what + ".mp4", RandomBytes(4 << 20));
        bool changed = false;
        // std::exchange makes the change happen only at the first progress report; every later
        // call finds changed already true.
        const CopyControl meddle{[&](qint64) {
            if (!std::exchange(changed, true)) c.change(source);
                                 },
                                 nullptr};
        // All three cases use the same target name, so a file left by one case would turn the next
        // into Present instead of the expected failure.
        const CopyResult result = Result(source, Out() + "/song.mp4", meddle);
        EXPECT_EQ(result.outcome, CopyOutcome::Failed);
        EXPECT_EQ(result.failure.kind, FailKind::SourceChanged);
        EXPECT_TRUE(EntryNames(Out()).isEmpty());
    }
}

// A found file deep in a tree whose path is longer than one system call takes.
TEST_P(EitherWay, SourceOfAnyPathLengthIsCopied) {
    const QByteArray part(200, 'd');
    // Each level is made and opened relative to the one above it through mkdirat and openat,
    // because the whole path soon grows past what a single path call accepts.
    int at = open(temp.Path().constData(), O_RDONLY | O_DIRECTORY);
    QByteArray path = temp.Path();
    // Keeps every level's descriptor open so the cleanup below can remove each folder through its
    // parent's descriptor.
    std::vector<int> chain{at};
    // Thirty levels of 201 bytes each ("/" plus 200 characters) add 6030 bytes to the temp path,
    // well over 4096.
    for (int depth = 0; depth < 30; ++depth) {
        ASSERT_EQ(mkdirat(at, part.constData(), 0755), 0);
        at = openat(at, part.constData(), O_RDONLY | O_DIRECTORY);
        chain.push_back(at);
        path += '/' + part;
    }
    const int file = openat(at, "deep.mp3", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(write(file, "deep", 4), 4);
    close(file);
    // Proves that the path handed to the copy really is longer than 4096 bytes, so the test
    // exercises what it claims to.
    ASSERT_GT(path.size(), 4096);

    EXPECT_EQ(Copy(path + "/deep.mp3", Out() + "/deep.mp3"), CopyOutcome::Copied);
    EXPECT_EQ(ReadBytes(Out() + "/deep.mp3"), "deep");
    unlinkat(at, "deep.mp3", 0);
    // Walks from the deepest level up, closing each folder's descriptor and removing it through
    // its parent. chain[0] is temp itself, which is only closed.
    for (size_t i = chain.size() - 1; i > 0; --i) {
        close(chain[i]);
        unlinkat(chain[i - 1], part.constData(), AT_REMOVEDIR);
    }
    close(chain[0]);
}

// The name generator joins the two choices, so the four runs are reported as, for example,
// SingleOnTheLocalDisk and BatchOnAFuseStick.
INSTANTIATE_TEST_SUITE_P(Copy, EitherWay,
                         ::testing::Values(Place{Way::Single, false}, Place{Way::Batch, false},
                                           Place{Way::Single, true}, Place{Way::Batch, true}),
                         [](const auto& info) {
    return std::string(info.param.way == Way::Single ? "Single" : "Batch") +
           (info.param.stick ? "OnAFuseStick" : "OnTheLocalDisk");
});

// Local disk only. Root opens the out folder anew each time it is called, and Src stats a source
// given relative to temp.
class Batch : public ::testing::Test {
  protected:
    void SetUp() override { temp.MakeFolder("out"); }
    QByteArray Out() const { return temp.Join("out"); }
    SourceFile Src(const QByteArray& rel) { return Found(temp.Join(rel)); }
    std::shared_ptr<const CopyRoot> Root() { return RootAt(Out()); }
    TempFolder temp;
};

TEST_F(Batch, SecondFileOfTheSameNameIsSkipped) {
    temp.WriteFile("a/x.mp3", "first");
    temp.WriteFile("b/x.mp3", "second!");
    temp.WriteFile("c/x.mp3", "third");
    CopyBatch batch(Root());

    // The first Add of a name claims it; every later Add of the same name in the batch is Present
    // at once and is never queued.
    EXPECT_EQ(batch.Add(Src("a/x.mp3"), {}, "x.mp3").outcome, CopyOutcome::Copied);
    EXPECT_EQ(batch.Add(Src("b/x.mp3"), {}, "x.mp3").outcome, CopyOutcome::Present);
    EXPECT_EQ(batch.Add(Src("c/x.mp3"), {}, "x.mp3").outcome, CopyOutcome::Present);
    EXPECT_EQ(batch.Pending(), 1);
    // Five is the length of "first", the size Found took for the one queued file; the skipped
    // files add nothing.
    EXPECT_EQ(batch.PendingBytes(), 5);
    EXPECT_TRUE(EntryNames(Out()).isEmpty()) << "nothing takes the name, nor shows at all, before Commit";

    const Tally tally = Commit(batch);
    EXPECT_EQ(tally.copied, 1);
    EXPECT_EQ(tally.present + tally.failed, 0);
    EXPECT_EQ(batch.Pending(), 0);
    EXPECT_EQ(batch.PendingBytes(), 0);
    EXPECT_EQ(ReadBytes(Out() + "/x.mp3"), "first");
    EXPECT_EQ(EntryNames(Out()), QList<QByteArray>{"x.mp3"});
}

TEST_F(Batch, NameTakenBeforeCommitIsLeftAlone) {
    temp.WriteFile("src/a.mp3", "ours");
    temp.WriteFile("src/b.mp3", "ours too");
    CopyBatch batch(Root());
    ASSERT_EQ(batch.Add(Src("src/a.mp3"), {}, "a.mp3").outcome, CopyOutcome::Copied);
    ASSERT_EQ(batch.Add(Src("src/b.mp3"), {}, "b.mp3").outcome, CopyOutcome::Copied);
    // The name is taken by another writer after Add but before Commit, so settling must find it
    // taken and leave it alone.
    temp.WriteFile("out/a.mp3", "someone else's");

    const Tally tally = Commit(batch);
    EXPECT_EQ(tally.copied, 1);
    EXPECT_EQ(tally.present, 1);
    EXPECT_EQ(tally.failed, 0);
    EXPECT_EQ(ReadBytes(Out() + "/a.mp3"), "someone else's");
    EXPECT_EQ(ReadBytes(Out() + "/b.mp3"), "ours too");
    EXPECT_EQ(EntryNames(Out()), (QList<QByteArray>{"a.mp3", "b.mp3"}));
}

// The folder is listed once, not each name looked up: a name that differs only in case is
// still a name of its own here, and one that came after the listing is still left alone.
TEST_F(Batch, NamesThereBeforeOrAfterTheFolderWasListedAreLeftAlone) {
    temp.WriteFile("out/A.MP3", "there before");
    temp.WriteFile("out/b.mp3", "there before too");
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) temp.WriteFile(QByteArray("src/") + name, "ours");
    CopyBatch batch(Root());
    // On the local disk, names that differ only in case are different names, so A.MP3 does not
    // block a.mp3.
    EXPECT_EQ(batch.Add(Src("src/a.mp3"), {}, "a.mp3").outcome, CopyOutcome::Copied) << "A.MP3 is another name here";
    // b.mp3 was there when the folder was listed, so Add reports Present at once.
    EXPECT_EQ(batch.Add(Src("src/b.mp3"), {}, "b.mp3").outcome, CopyOutcome::Present);
    // c.mp3 appears only after the listing; its Add result is not checked, and the name is found
    // taken only when the batch settles, where it is counted as present.
    temp.WriteFile("out/c.mp3", "came meanwhile");
    batch.Add(Src("src/c.mp3"), {}, "c.mp3");
    EXPECT_EQ(batch.Add(Src("src/d.mp3"), {}, "d.mp3").outcome, CopyOutcome::Copied);

    const Tally tally = Commit(batch);
    EXPECT_EQ(tally.copied, 2);
    EXPECT_EQ(tally.present, 1) << "c.mp3; b.mp3 was never handed to the batch";
    EXPECT_EQ(tally.failed, 0);
    EXPECT_EQ(ReadBytes(Out() + "/A.MP3"), "there before");
    EXPECT_EQ(ReadBytes(Out() + "/b.mp3"), "there before too");
    EXPECT_EQ(ReadBytes(Out() + "/c.mp3"), "came meanwhile");
    EXPECT_EQ(ReadBytes(Out() + "/a.mp3"), "ours");
    EXPECT_EQ(EntryNames(Out()), (QList<QByteArray>{"A.MP3", "a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
    // After the commit, d.mp3 is a name the batch gave itself, so adding it again is Present
    // without another look at the folder.
    EXPECT_EQ(batch.Add(Src("src/d.mp3"), {}, "d.mp3").outcome, CopyOutcome::Present) << "a name it gave itself";
}

// Written nameless on the local disk, in the staging folder on a FUSE stick: either way an
// uncommitted batch leaves nothing.
TEST_F(Batch, UncommittedBatchLeavesNothing) {
    temp.WriteFile("src/a.mp3", "a");
    VfatStick stick;
    REQUIRE_MOUNTED(stick);
    // The same check runs on the local out folder and on the stick's root, where a staging folder
    // is used.
    for (const QByteArray& root : {Out(), stick.Path()}) {
        SCOPED_TRACE(root.constData());
        {
            CopyBatch batch(RootAt(root));
            // The subfolder "mp3" is made at Add time and is still empty while the file is only
            // staged.
            ASSERT_EQ(batch.Add(Src("src/a.mp3"), "mp3", "a.mp3").outcome, CopyOutcome::Copied);
            EXPECT_TRUE(EntryNames(root + "/mp3").isEmpty());
        }
        // Once the batch is destroyed without a Settle, only the empty subfolder remains; on the
        // stick this means no staging folder either.
        EXPECT_EQ(EntryNames(root), QList<QByteArray>{"mp3"});
        EXPECT_TRUE(EntryNames(root + "/mp3").isEmpty());
    }
}

TEST_F(Batch, FolderReplacedBeforeCommitReceivesNothing) {
    temp.WriteFile("src/a.mp3", "a");
    CopyBatch batch(Root());
    ASSERT_EQ(batch.Add(Src("src/a.mp3"), {}, "a.mp3").outcome, CopyOutcome::Copied);
    // As a stick pulled out and another mounted at the same place.
    TmpfsMount other(Out(), "size=1m");
    if (!other.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";

    const Tally tally = Commit(batch);
    EXPECT_EQ(tally.failed, 1);
    EXPECT_EQ(tally.copied, 0);
    EXPECT_TRUE(EntryNames(Out()).isEmpty());
    other.Unmount();
    // After the unmount, the original folder is empty too, so the file staged there was never
    // given its name.
    EXPECT_TRUE(EntryNames(Out()).isEmpty()) << "nor the first folder";
}

TEST_F(Batch, FileThatDoesNotFitFailsAloneOthersAreCopied) {
    TmpfsMount small(Out(), "size=1m");
    if (!small.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a small tmpfs";
    // Two 600 KiB files make 1200 KiB, more than the 1 MiB tmpfs holds, so only the first fits.
    const QByteArray first = RandomBytes(600 << 10);
    temp.WriteFile("src/a.mp3", first);
    temp.WriteFile("src/b.mp3", RandomBytes(600 << 10));
    CopyBatch batch(Root());

    EXPECT_EQ(batch.Add(Src("src/a.mp3"), {}, "a.mp3").outcome, CopyOutcome::Copied);
    // The second file fails while it is being written, at Add, and is never queued, so the commit
    // below counts no failure.
    EXPECT_EQ(batch.Add(Src("src/b.mp3"), {}, "b.mp3").outcome, CopyOutcome::Failed);
    const Tally tally = Commit(batch);
    EXPECT_EQ(tally.copied, 1);
    EXPECT_EQ(tally.failed, 0);
    EXPECT_EQ(EntryNames(Out()), QList<QByteArray>{"a.mp3"});
    EXPECT_TRUE(ReadBytes(Out() + "/a.mp3") == first);
}

// Batches are settled on a thread of their own while the next files are written: each file is
// still reported once, in the order it was added, and a name is still taken only once.
TEST_F(Batch, BatchesSettledInTheBackgroundReportEveryFileOnceInOrder) {
    // The limits are 3, 2 to the 40th and one hour; with the last two set so far out, only the
    // count of three makes a batch due.
    CopyBatch batch(Root(), CopyBatch::Limits{3, qint64(1) << 40, std::chrono::hours(1)});
    std::vector<Settled> settled;
    auto take = [&] {
        for (const Settled& one : batch.TakeSettled()) settled.push_back(one);
    };
    for (quint64 i = 0; i < 10; ++i) {
        const QByteArray name = QByteArray::number(i) + ".mp3";
        temp.WriteFile("src/" + name, "song " + name);
        ASSERT_EQ(batch.Add(Src("src/" + name), {}, name, i).outcome, CopyOutcome::Copied);
        // After the 3rd, 6th and 9th Adds a full batch is due and goes to the background; the 10th
        // stays pending.
        batch.SettleDue();
        take();
    }
    temp.WriteFile("again/8.mp3", "another song of a name whose batch may still be settling");
    // The name is already given to a queued file, so it is Present even though its batch may not
    // have settled yet.
    EXPECT_EQ(batch.Add(Src("again/8.mp3"), {}, "8.mp3", 99).outcome, CopyOutcome::Present);
    // Nine files were handed over in full batches: they reach their names without a Settle.
    EXPECT_TRUE(WaitUntil([&] { return PathExists(Out() + "/8.mp3"); }));
    EXPECT_FALSE(PathExists(Out() + "/9.mp3")) << "the last batch is not due yet";

    batch.Settle();
    take();
    EXPECT_EQ(batch.Pending(), 0);
    ASSERT_EQ(settled.size(), 10u);
    for (quint64 i = 0; i < 10; ++i) {
        EXPECT_EQ(settled[i].tag, i);
        EXPECT_EQ(settled[i].outcome, CopyOutcome::Copied);
    }
    const QList<QByteArray> names = EntryNames(Out());
    EXPECT_EQ(names.size(), 10) << "no temporary or lock is left";
    for (const QByteArray& name : names) EXPECT_EQ(ReadBytes(Out() + "/" + name), "song " + name);
}

// A batch ended while the one before is being settled: that one is finished, whole; the files
// not handed over leave nothing.
TEST_F(Batch, EndingWhileABatchIsSettledLeavesOnlyWholeFiles) {
    for (int i = 0; i < 5; ++i) temp.WriteFile("src/" + QByteArray::number(i) + ".mp3", RandomBytes(64 << 10));
    {
        // With batches of two, the batches {0,1} and {2,3} are handed over; 4.mp3 is still pending
        // when the batch is destroyed, so it is dropped.
        CopyBatch batch(Root(), CopyBatch::Limits{2, qint64(1) << 40, std::chrono::hours(1)});
        for (int i = 0; i < 5; ++i) {
            const QByteArray name = QByteArray::number(i) + ".mp3";
            ASSERT_EQ(batch.Add(Src("src/" + name), {}, name).outcome, CopyOutcome::Copied);
            batch.SettleDue();
        }
    }
    const QList<QByteArray> names = EntryNames(Out());
    // Only the handed-over files exist, and each is whole: its bytes equal its source's.
    EXPECT_EQ(names, (QList<QByteArray>{"0.mp3", "1.mp3", "2.mp3", "3.mp3"}));
    for (const QByteArray& name : names)
        EXPECT_TRUE(ReadBytes(Out() + "/" + name) == ReadBytes(temp.Join("src/" + name))) << name.constData();
}

// A copy killed mid-way leaves its temporaries in the staging folder; the next copy onto that
// root clears them, but never those of a copy still running, and leaves no staging folder.
TEST_F(Batch, InterruptedCopysTemporariesAreClearedLiveOnesKept) {
    VfatStick stick;
    REQUIRE_MOUNTED(stick);
    temp.WriteFile("src/a.mp3", "a");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child stages a file on the stick and then waits, standing for a copy still running in
    // another process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CopyBatch batch(RootAt(stick.Path()));
        const bool staged = batch.Add(Src("src/a.mp3"), {}, "a.mp3").outcome == CopyOutcome::Copied;
        (void)!write(ready[1], staged ? "y" : "n", 1);
        // Waits until a signal arrives; _exit then leaves the child without running the test
        // framework's exit handling in the forked copy.
        pause();
        _exit(0);
    }
    char staged = 0;
    ASSERT_EQ(read(ready[0], &staged, 1), 1);
    ASSERT_EQ(staged, 'y');
    const QByteArray staging = stick.Path() + "/.tarn-staging";
    const QList<QByteArray> live = EntryNames(staging);
    // The running copy holds two entries in the staging folder: a lock and its temporary.
    ASSERT_EQ(live.size(), 2) << "a lock and a temporary";

    {
        CopyBatch other(RootAt(stick.Path()));
        ASSERT_EQ(other.Add(Src("src/a.mp3"), {}, "b.mp3").outcome, CopyOutcome::Copied);
        EXPECT_EQ(Commit(other).copied, 1);
    }
    EXPECT_EQ(EntryNames(staging), live) << "a running copy's files are kept";
    // The staging folder stays while the child's files are in it.
    EXPECT_EQ(EntryNames(stick.Path()), (QList<QByteArray>{".tarn-staging", "b.mp3"}));

    // SIGKILL lets no cleanup run in the child, so its lock and temporary stay behind as those of
    // a killed copy.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    {
        CopyBatch next(RootAt(stick.Path()));
        ASSERT_EQ(next.Add(Src("src/a.mp3"), {}, "c.mp3").outcome, CopyOutcome::Copied);
        EXPECT_EQ(Commit(next).copied, 1);
    }
    // The next batch finds the lock of a process that is gone, removes its files and then the
    // staging folder itself.
    EXPECT_EQ(EntryNames(stick.Path()), (QList<QByteArray>{"b.mp3", "c.mp3"}));
    close(ready[0]);
    close(ready[1]);
}

// Files written before a long one take their names, and count as copied, while it is still
// being written.
TEST_F(Batch, WrittenFilesAreSettledOnTimeDuringALongFile) {
    temp.WriteFile("src/a.mp3", "short");
    temp.WriteFile("src/long.mp4", RandomBytes(4 << 20));
    bool seenDuringLong = false;
    std::vector<Settled> early;
    // Set right after the batch is made; the callback is only called during Add, which comes after
    // that.
    CopyBatch* running = nullptr;
    const CopyControl slow{[&](qint64) {
        seenDuringLong = seenDuringLong || ReadBytes(Out() + "/a.mp3") == "short";
        for (const Settled& one : running->TakeSettled()) early.push_back(one);
        // Each progress report of the 4 MiB file takes at least 60 ms, so the file is still being
        // written well after the 150 ms limit has passed.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));  // a slow stick
                           },
                           nullptr};
    // The count of 1000 and the huge byte limit leave the 150 ms limit as the only thing that can
    // make a batch due.
    CopyBatch batch(Root(), CopyBatch::Limits{1000, qint64(1) << 40, std::chrono::milliseconds(150)}, slow);
    running = &batch;
    ASSERT_EQ(batch.Add(Src("src/a.mp3"), {}, "a.mp3", 1).outcome, CopyOutcome::Copied);
    // Waiting 200 ms lets a.mp3's batch come due, more than 150 ms, before the long file starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(batch.Add(Src("src/long.mp4"), {}, "long.mp4", 2).outcome, CopyOutcome::Copied);
    EXPECT_TRUE(seenDuringLong);
    // a.mp3 must be reported, and under its name, from inside the long file's progress callback,
    // before that file is done.
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].tag, 1u);
    EXPECT_EQ(early[0].outcome, CopyOutcome::Copied);
    EXPECT_FALSE(PathExists(Out() + "/long.mp4"));
    // Commit reports only long.mp4, since a.mp3 was already taken out of the batch above.
    EXPECT_EQ(Commit(batch).copied, 1);
    EXPECT_TRUE(PathExists(Out() + "/long.mp4"));
}

// A staging folder that is a link, or not a folder, is never written into or through: the
// files fail with the reason, and what it points at is left alone.
TEST_F(Batch, StagingFolderThatIsALinkOrAFileIsNeverUsed) {
    VfatStick stick;
    REQUIRE_MOUNTED(stick);
    temp.WriteFile("src/a.mp3", "a");
    temp.MakeFolder("elsewhere");
    const QByteArray staging = stick.Path() + "/.tarn-staging";
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"a link to a folder", [&] { ASSERT_EQ(symlink(temp.Join("elsewhere").constData(), staging.constData()), 0); }},
        {"a file", [&] { ASSERT_TRUE(WriteAt(staging, "the user's")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        {
            CopyBatch batch(RootAt(stick.Path()));
            const CopyResult result = batch.Add(Src("src/a.mp3"), "mp3", "a.mp3");
            EXPECT_EQ(result.outcome, CopyOutcome::Failed);
            EXPECT_EQ(result.failure.error, ENOTDIR);
        }
        EXPECT_TRUE(EntryNames(temp.Join("elsewhere")).isEmpty());
        EXPECT_TRUE(EntryNames(stick.Path() + "/mp3").isEmpty());
        // Removes the link or the file, so the second case starts with no staging entry at all.
        unlink(staging.constData());
    }
}

// Where the stick refuses a no-replace rename and a link, it is asked once, not for each file.
TEST_F(Batch, WhatAStickRefusesIsAskedOnce) {
    VfatStick stick({.refuseRenameFlags = true, .refuseLink = true});
    REQUIRE_MOUNTED(stick);
    // With batches of four, the 12 files are settled in three batches, so asking per file or per
    // batch would log more than one refusal of each kind.
    CopyBatch batch(RootAt(stick.Path()), CopyBatch::Limits{4, qint64(1) << 40, std::chrono::hours(1)});
    for (int i = 0; i < 12; ++i) {
        const QByteArray name = QByteArray::number(i) + ".mp3";
        temp.WriteFile("src/" + name, name);
        ASSERT_EQ(batch.Add(Src("src/" + name), "mp3", name).outcome, CopyOutcome::Copied);
        batch.SettleDue();
    }
    EXPECT_EQ(Commit(batch).copied, 12);
    int refused = 0;
    // The stick logs each operation it refuses with the prefix "refused-"; exactly two such lines
    // means the rename and the link were each tried once.
    for (const QByteArray& line : stick.Journal()) refused += line.startsWith("refused-");
    EXPECT_EQ(refused, 2) << "one rename and one link";
    EXPECT_EQ(EntryNames(stick.Path() + "/mp3").size(), 12);
}

}  // namespace
