// The real-file-system fixtures the copy tests and benchmarks stand on: they must behave like
// the slow sticks and FAT cards they stand for, or those tests prove nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include "support/fatimage.h"
#include "support/filefixtures.h"
#include "support/fusemount.h"
#include "support/qtprint.h"
#include "support/slowstick.h"
#include "support/waituntil.h"

namespace {

constexpr qint64 kMiB = 1 << 20;

QByteArray Pattern(qsizetype size, char seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = char(seed + i * 7 + i / 4096);
    return bytes;
}

// Writes the content into a new file in chunks as a copy does; returns errno, 0 when all went.
int WriteNew(const QByteArray& path, const QByteArray& content, qsizetype chunk = 128 * 1024) {
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    for (qsizetype done = 0; done < content.size();) {
        const ssize_t n = write(fd, content.constData() + done, size_t(qMin(chunk, content.size() - done)));
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            close(fd);
            return err;
        }
        done += n;
    }
    const int synced = fsync(fd) == 0 ? 0 : errno;
    const int closed = close(fd) == 0 ? 0 : errno;
    return synced ? synced : closed;
}

// Seconds taken to write these files, each on its own thread, all at once.
double SecondsToWriteAtOnce(const QList<QByteArray>& paths, const QByteArray& content) {
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> writers;
    std::vector<int> errors(size_t(paths.size()), -1);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        writers.emplace_back([&, i] { errors[size_t(i)] = WriteNew(paths[i], content); });
    }
    for (std::thread& writer : writers) writer.join();
    for (int err : errors) EXPECT_EQ(err, 0) << strerror(err);
    return double(clock.nsecsElapsed()) / 1e9;
}

int RenameNoReplace(const QByteArray& from, const QByteArray& to) {
    return renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

qint64 FreeBytes(const QByteArray& path) {
    struct statvfs info;
    return statvfs(path.constData(), &info) == 0 ? qint64(info.f_bavail) * qint64(info.f_frsize) : -1;
}

qint64 TotalBytes(const QByteArray& path) {
    struct statvfs info;
    return statvfs(path.constData(), &info) == 0 ? qint64(info.f_blocks) * qint64(info.f_frsize) : -1;
}

// The errno of making an empty file of this name, 0 when it was made.
int CreateError(const QByteArray& path) {
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    close(fd);
    return 0;
}

bool IsMountPoint(const QByteArray& path) {
    struct stat here, parent;
    return stat(path.constData(), &here) == 0 && stat((path + "/..").constData(), &parent) == 0 &&
           here.st_dev != parent.st_dev;
}

// --- The slow stick ---------------------------------------------------------------------

TEST(SlowStickTest, WritesNoFasterThanItsRateAndLandsInTheBackingFolder) {
    constexpr qint64 rate = 2'000'000;
    SlowStick stick(rate);
    REQUIRE_MOUNTED(stick);
    const QByteArray content = Pattern(3'000'000, 'a');
    const double seconds = SecondsToWriteAtOnce({stick.Path() + "/song.mp3"}, content);
    // 1.5 s at the rate, less the 0.1 s of credit an idle stick starts with.
    EXPECT_GE(seconds, 1.3);
    EXPECT_LE(seconds, 6.0);
    EXPECT_EQ(ReadBytes(stick.BackingPath() + "/song.mp3"), content);
}

TEST(SlowStickTest, SticksRunSideBySideWhileFilesOnOneStickShareItsRate) {
    constexpr qint64 rate = 2'000'000;
    const QByteArray content = Pattern(1'500'000, 'b');
    SlowStick first(rate), second(rate);
    REQUIRE_MOUNTED(first);
    REQUIRE_MOUNTED(second);
    // One file on each of two sticks: about the time of one (0.75 s).
    const double twoSticks = SecondsToWriteAtOnce({first.Path() + "/a.mp3", second.Path() + "/a.mp3"}, content);
    EXPECT_GE(twoSticks, 0.6);
    EXPECT_LE(twoSticks, 1.3);
    // Two files on one stick: the device is shared, about the time of both (1.5 s).
    const double oneStick = SecondsToWriteAtOnce({first.Path() + "/b.mp3", first.Path() + "/c.mp3"}, content);
    EXPECT_GE(oneStick, 1.3);
    for (const QByteArray name : {"a.mp3", "b.mp3", "c.mp3"}) {
        EXPECT_EQ(ReadBytes(first.BackingPath() + "/" + name), content) << name.constData();
    }
    EXPECT_EQ(ReadBytes(second.BackingPath() + "/a.mp3"), content);
}

TEST(SlowStickTest, CarriesEveryStepOfASafeCopy) {
    SlowStick stick(0);
    REQUIRE_MOUNTED(stick);
    const QByteArray dir = stick.Path() + "/mp3";
    ASSERT_EQ(mkdir(dir.constData(), 0755), 0);
    const QByteArray temp = dir + "/.song.mp3.tmp", target = dir + "/song.mp3";
    const QByteArray content = Pattern(300'000, 'c');

    ASSERT_EQ(WriteNew(temp, content), 0);
    EXPECT_EQ(CreateError(temp), EEXIST);
    const int fd = open(temp.constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, "XY", 2, 10), 2);
    EXPECT_EQ(pwrite(fd, content.constData() + 10, 2, 10), 2);
    EXPECT_EQ(fdatasync(fd), 0);
    const struct timespec times[2] = {{1234567890, 0}, {1234567890, 0}};
    EXPECT_EQ(futimens(fd, times), 0);
    EXPECT_EQ(close(fd), 0);
    const int dirFd = open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(fsync(dirFd), 0);
    close(dirFd);

    EXPECT_EQ(RenameNoReplace(temp, target), 0);
    ASSERT_EQ(WriteNew(temp, "other"), 0);
    EXPECT_EQ(RenameNoReplace(temp, target), EEXIST);  // the file in place is never replaced
    EXPECT_EQ(link(temp.constData(), (dir + "/linked.mp3").constData()), 0);
    EXPECT_EQ(unlink(temp.constData()), 0);

    const QByteArray backing = stick.BackingPath() + "/mp3";
    EXPECT_EQ(EntryNames(backing), QList<QByteArray>({"linked.mp3", "song.mp3"}));
    EXPECT_EQ(ReadBytes(backing + "/song.mp3"), content);
    EXPECT_EQ(ReadBytes(backing + "/linked.mp3"), "other");
    EXPECT_EQ(ModTime(backing + "/song.mp3"), 1234567890);
}

TEST(SlowStickTest, RefusesRenameFlagsWhenAskedAsSomeFuseFileSystemsDo) {
    SlowStick stick(0, {.refuseRenameFlags = true});
    REQUIRE_MOUNTED(stick);
    ASSERT_EQ(WriteNew(stick.Path() + "/a", "a"), 0);
    EXPECT_EQ(RenameNoReplace(stick.Path() + "/a", stick.Path() + "/b"), EINVAL);
    EXPECT_EQ(rename((stick.Path() + "/a").constData(), (stick.Path() + "/b").constData()), 0);
    EXPECT_EQ(EntryNames(stick.BackingPath()), QList<QByteArray>({"b"}));
}

TEST(SlowStickTest, CapacityShowsInFreeSpaceAndEndsInDiskFull) {
    SlowStick stick(0, {.capacityBytes = kMiB});
    REQUIRE_MOUNTED(stick);
    EXPECT_EQ(TotalBytes(stick.Path()), kMiB);
    EXPECT_EQ(FreeBytes(stick.Path()), kMiB);
    ASSERT_EQ(WriteNew(stick.Path() + "/first.mp3", Pattern(600 * 1024, 'd')), 0);
    EXPECT_EQ(FreeBytes(stick.Path()), kMiB - 600 * 1024);

    // The second file gets what is left, then the disk is full.
    EXPECT_EQ(WriteNew(stick.Path() + "/second.mp3", Pattern(600 * 1024, 'e')), ENOSPC);
    struct stat info;
    ASSERT_EQ(stat((stick.BackingPath() + "/second.mp3").constData(), &info), 0);
    EXPECT_EQ(info.st_size, 424 * 1024);
    EXPECT_EQ(FreeBytes(stick.Path()), 0);

    // Removing a file gives its room back.
    EXPECT_EQ(unlink((stick.Path() + "/first.mp3").constData()), 0);
    EXPECT_EQ(FreeBytes(stick.Path()), 600 * 1024);
}

TEST(SlowStickTest, KeepsFilesBelowTheSizeLimitItIsGiven) {
    SlowStick stick(0, {.maxFileBytes = SlowStick::kFat32MaxFileBytes});
    REQUIRE_MOUNTED(stick);
    constexpr qint64 limit = SlowStick::kFat32MaxFileBytes;
    const int fd = open((stick.Path() + "/film.avi").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    struct Case {
        qint64 offset;
        qint64 bytes;
        ssize_t written;  // -1: EFBIG
    };
    for (const Case& c : {Case{limit - 1, 1, 1}, Case{limit, 1, -1}, Case{limit - 4, 10, 4}, Case{limit + 7, 1, -1}}) {
        SCOPED_TRACE(c.offset);
        errno = 0;
        EXPECT_EQ(pwrite(fd, "0123456789", size_t(c.bytes), c.offset), c.written);
        if (c.written < 0) {
            EXPECT_EQ(errno, EFBIG);
        }
    }
    EXPECT_EQ(ftruncate(fd, limit + 1), -1);
    EXPECT_EQ(errno, EFBIG);
    close(fd);
    struct stat info;
    ASSERT_EQ(stat((stick.BackingPath() + "/film.avi").constData(), &info), 0);
    EXPECT_EQ(info.st_size, limit);
}

TEST(SlowStickTest, PulledStickFailsEveryOperationOpenFilesIncluded) {
    SlowStick stick(0);
    REQUIRE_MOUNTED(stick);
    ASSERT_EQ(WriteNew(stick.Path() + "/before.mp3", "x"), 0);
    const int fd = open((stick.Path() + "/open.mp3").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    stick.Pull();
    errno = 0;
    EXPECT_EQ(write(fd, "data", 4), -1);
    EXPECT_EQ(errno, EIO);
    close(fd);
    EXPECT_EQ(CreateError(stick.Path() + "/after.mp3"), EIO);
    EXPECT_TRUE(ReadBytes(stick.Path() + "/before.mp3").isEmpty());
    EXPECT_EQ(FreeBytes(stick.Path()), -1);
}

TEST(SlowStickTest, GoesAwayWithItsObjectEvenWithAFileHeldOpen) {
    auto stick = std::make_unique<SlowStick>(0);
    REQUIRE_MOUNTED(*stick);
    const QByteArray mountPoint = stick->Path();
    const int fd = open((mountPoint + "/held.mp3").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    QElapsedTimer clock;
    clock.start();
    stick.reset();
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_FALSE(IsMountPoint(mountPoint));
    close(fd);
}

TEST(SlowStickTest, ReadsNoFasterThanItsReadRateOnTheClockItsWritesUse) {
    SlowStick stick(2'000'000, {.readBytesPerSecond = 2'000'000});
    REQUIRE_MOUNTED(stick);
    const QByteArray first = Pattern(1'500'000, 'r'), second = Pattern(1'500'000, 's');
    ASSERT_EQ(WriteNew(stick.Path() + "/first.mp3", first), 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ReadBytes(stick.Path() + "/first.mp3"), first);
    // 0.75 s at the read rate, less the credit left from the idle moment before.
    EXPECT_GE(clock.nsecsElapsed() / 1e9, 0.6);

    // A read and a write at once take turns on the one device: about the time of both (1.5 s).
    clock.restart();
    QByteArray readBack;
    std::thread reader([&] { readBack = ReadBytes(stick.Path() + "/first.mp3"); });
    EXPECT_EQ(WriteNew(stick.Path() + "/second.mp3", second), 0);
    reader.join();
    const double both = clock.nsecsElapsed() / 1e9;
    EXPECT_GE(both, 1.3);
    EXPECT_LE(both, 6.0);
    EXPECT_EQ(readBack, first);
    EXPECT_EQ(ReadBytes(stick.BackingPath() + "/second.mp3"), second);
}

// The journal as "op path [-> to] result" lines, reads and releases left out: the kernel sends
// a release once the file is let go, after close() has returned, so it may come after requests
// made later.
QList<QByteArray> JournalLines(const SlowStick& stick) {
    QList<QByteArray> lines;
    for (const SlowStick::Event& event : stick.Journal()) {
        if (event.op == "read" || event.op == "release") continue;
        QByteArray line = event.op + ' ' + event.path;
        if (!event.to.isEmpty()) line += " -> " + event.to;
        if (event.op == "write") line += ' ' + QByteArray::number(event.offset) + '+' + QByteArray::number(event.bytes);
        lines.append(line + ' ' + QByteArray::number(event.result));
    }
    return lines;
}

TEST(SlowStickTest, JournalRecordsTheWritesFlushesAndRenamesThatReachedIt) {
    SlowStick stick(0, {.journal = true});
    REQUIRE_MOUNTED(stick);
    const QByteArray dir = stick.Path() + "/mp3";
    ASSERT_EQ(mkdir(dir.constData(), 0755), 0);
    const int fd = open((dir + "/.a.tmp").constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, Pattern(1000, 'j').constData(), 1000), 1000);
    EXPECT_EQ(fdatasync(fd), 0);
    EXPECT_EQ(fsync(fd), 0);
    EXPECT_EQ(close(fd), 0);
    const int dirFd = open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(fsync(dirFd), 0);
    // syncfs on a FUSE mount sends the stick nothing at all: only fsync reaches it.
    EXPECT_EQ(syncfs(dirFd), 0);
    close(dirFd);
    EXPECT_EQ(RenameNoReplace(dir + "/.a.tmp", dir + "/a.mp3"), 0);
    EXPECT_EQ(rmdir(dir.constData()), -1);  // a failure the stick itself answers
    EXPECT_EQ(CreateError(dir + "/tab\there\nnewline\\.mp3"), 0);
    EXPECT_EQ(ReadBytes(dir + "/a.mp3"), Pattern(1000, 'j'));

    EXPECT_EQ(JournalLines(stick), QList<QByteArray>({
                                       "mkdir /mp3 0",
                                       "create /mp3/.a.tmp 0",
                                       "write /mp3/.a.tmp 0+1000 1000",
                                       "fdatasync /mp3/.a.tmp 0",
                                       "fsync /mp3/.a.tmp 0",
                                       "flush /mp3/.a.tmp 0",
                                       "fsyncdir /mp3 0",
                                       "rename /mp3/.a.tmp -> /mp3/a.mp3 0",
                                       "rmdir /mp3 " + QByteArray::number(-ENOTEMPTY),
                                       "create /mp3/tab\there\nnewline\\.mp3 0",
                                       "flush /mp3/tab\there\nnewline\\.mp3 0",
                                       "flush /mp3/a.mp3 0",
                                   }));
    qint64 read = 0;
    for (const SlowStick::Event& event : stick.Journal())
        if (event.op == "read" && event.path == "/mp3/a.mp3" && event.offset == read) read += event.result;
    EXPECT_EQ(read, 1000);
    const auto released = [&](const QByteArray& path) {
        for (const SlowStick::Event& event : stick.Journal())
            if (event.op == "release" && event.path == path) return true;
        return false;
    };
    EXPECT_TRUE(WaitUntil([&] { return released("/mp3/.a.tmp") && released("/mp3/a.mp3"); }));
}

// Whether a read came from the stick or from the page cache shows in its bytes: the stick reads
// every file wrong, the cache holds what was written.
TEST(SlowStickTest, ReadsReachTheStickUnlessItKeepsThePageCacheAndNothingDropsIt) {
    enum class Way { SameDescriptor, AfterDroppingTheCache, NewOpen, Direct };
    struct Case {
        bool keepsCache;
        Way way;
        bool readsTheStick;
    };
    const Case cases[] = {
        {false, Way::SameDescriptor, true}, {false, Way::AfterDroppingTheCache, true},
        {false, Way::NewOpen, true},        {false, Way::Direct, true},
        {true, Way::SameDescriptor, false}, {true, Way::AfterDroppingTheCache, true},
        {true, Way::NewOpen, false},        {true, Way::Direct, true},
    };
    const QByteArray written = Pattern(64 * 1024, 'k');
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keeps cache " << c.keepsCache << ", way " << int(c.way));
        SlowStick stick(0, {.journal = true, .keepsCache = c.keepsCache, .wrongReads = {{"*"}}});
        REQUIRE_MOUNTED(stick);
        const QByteArray path = stick.Path() + "/song.mp3";
        int fd = open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, written.constData(), size_t(written.size())), written.size());
        ASSERT_EQ(fsync(fd), 0);
        if (c.way == Way::AfterDroppingTheCache) {
            EXPECT_EQ(posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
        }
        if (c.way == Way::NewOpen || c.way == Way::Direct) {
            close(fd);
            fd = open(path.constData(), O_RDONLY | O_CLOEXEC | (c.way == Way::Direct ? O_DIRECT : 0));
            ASSERT_GE(fd, 0);
        }
        // Aligned as O_DIRECT may want; a FUSE mount takes any alignment.
        void* buffer = nullptr;
        ASSERT_EQ(posix_memalign(&buffer, 4096, 4096), 0);
        EXPECT_EQ(pread(fd, buffer, 4096, 0), 4096);
        close(fd);
        const bool sawTheStick = memcmp(buffer, written.constData(), 4096) != 0;
        free(buffer);
        EXPECT_EQ(sawTheStick, c.readsTheStick);
        qsizetype reads = 0;
        for (const SlowStick::Event& event : stick.Journal()) reads += event.op == "read";
        EXPECT_EQ(reads > 0, c.readsTheStick);
    }
}

TEST(SlowStickTest, ReadsTheFilesItIsToldToReadWrong) {
    struct Case {
        SlowStick::WrongReads rule;
        QByteArray path;       // the file read, from the stick's root
        QByteArray writtenAs;  // written under this name and renamed to path; empty: path
        qint64 wrongFrom;      // the bytes read wrong: [wrongFrom, wrongTo)
        qint64 wrongTo;
    };
    constexpr qint64 size = 12'000;
    const Case cases[] = {
        {{"b.mp3"}, "mp3/b.mp3", "", 0, size},                // a name alone names it in any folder
        {{"b.mp3"}, "b.mp3", "", 0, size},                    // and at the root
        {{"b.mp3"}, "mp3/c.mp3", "", 0, 0},                   // not another name
        {{"mp3/*.mp3"}, "mp3/b.mp3", "", 0, size},            // a path names it from the root
        {{"mp3/*.mp3"}, "mp3/sub/b.mp3", "", 0, 0},           // whose * does not cross a "/"
        {{"*.mp3", 5000, 100}, "mp3/b.mp3", "", 5000, 5100},  // only these bytes
        {{"*.mp3", 9000}, "mp3/b.mp3", "", 9000, size},       // from here to the end
        {{"b.mp3"}, "mp3/b.mp3", "mp3/.b.tmp", 0, size},      // by the name it has when read
    };
    const QByteArray written = Pattern(size, 'w');
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rule.glob.constData() << " " << c.path.constData());
        SlowStick stick(0, {.wrongReads = {c.rule}});
        REQUIRE_MOUNTED(stick);
        for (const QByteArray folder : {"/mp3", "/mp3/sub"}) mkdir((stick.Path() + folder).constData(), 0755);
        const QByteArray path = stick.Path() + "/" + c.path;
        if (c.writtenAs.isEmpty()) {
            ASSERT_EQ(WriteNew(path, written), 0);
        } else {
            const QByteArray temp = stick.Path() + "/" + c.writtenAs;
            ASSERT_EQ(WriteNew(temp, written), 0);
            EXPECT_EQ(ReadBytes(temp), written);
            ASSERT_EQ(RenameNoReplace(temp, path), 0);
        }
        const QByteArray read = ReadBytes(path);
        ASSERT_EQ(read.size(), size);
        for (qint64 at = 0; at < size; ++at) {
            const bool wrong = at >= c.wrongFrom && at < c.wrongTo;
            if ((read[at] != written[at]) != wrong) {
                ADD_FAILURE() << "byte " << at << (wrong ? " read right" : " read wrong");
                break;
            }
        }
        EXPECT_EQ(ReadBytes(stick.BackingPath() + "/" + c.path), written);  // what was written is kept
    }
}

TEST(SlowStickTest, CounterfeitStickLandsLaterWritesOnEarlierData) {
    // Bytes of a file that read back as another file's: [from, to) of file `file` holds the
    // bytes of file `source` from sourceFrom on. Every other byte reads as written.
    struct Overwritten {
        int file;
        qint64 from, to;
        int source;
        qint64 sourceFrom;
    };
    struct Case {
        qint64 realBytes;
        int files;
        qint64 fileBytes;
        QList<Overwritten> overwritten;
    };
    const Case cases[] = {
        // 8 songs of 1 MiB on a stick holding 4 MiB: the first four read as the last four.
        {4 * kMiB, 8, kMiB, {{0, 0, kMiB, 4, 0}, {1, 0, kMiB, 5, 0}, {2, 0, kMiB, 6, 0}, {3, 0, kMiB, 7, 0}}},
        // The second song goes round the end: its second half lies over the first song's start.
        {3 * kMiB / 2, 2, kMiB, {{0, 0, kMiB / 2, 1, kMiB / 2}}},
        // Everything fits: nothing is lost.
        {4 * kMiB, 4, kMiB, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.files << " files on " << c.realBytes << " bytes");
        SlowStick stick(0, {.capacityBytes = 64 * kMiB, .realCapacityBytes = c.realBytes});
        REQUIRE_MOUNTED(stick);
        EXPECT_EQ(TotalBytes(stick.Path()), 64 * kMiB);  // it claims more than it holds
        QList<QByteArray> songs;
        QList<struct stat> written;
        for (int i = 0; i < c.files; ++i) {
            songs.append(Pattern(c.fileBytes, char('A' + i)));
            const QByteArray path = stick.Path() + "/" + QByteArray::number(i) + ".mp3";
            ASSERT_EQ(WriteNew(path, songs[i]), 0);
            EXPECT_EQ(ReadBytes(path), songs[i]) << "song " << i << " read back at once";
            struct stat info;
            ASSERT_EQ(stat(path.constData(), &info), 0);
            written.append(info);
        }
        // The later songs land on the earlier ones below the file system: nothing it keeps of
        // them moves, their size and times included.
        for (int i = 0; i < c.files; ++i) {
            struct stat now;
            ASSERT_EQ(stat((stick.Path() + "/" + QByteArray::number(i) + ".mp3").constData(), &now), 0);
            EXPECT_EQ(now.st_ino, written[i].st_ino) << "song " << i;
            EXPECT_EQ(now.st_size, written[i].st_size) << "song " << i;
            EXPECT_EQ(now.st_mtim.tv_sec, written[i].st_mtim.tv_sec) << "song " << i;
            EXPECT_EQ(now.st_mtim.tv_nsec, written[i].st_mtim.tv_nsec) << "song " << i;
            EXPECT_EQ(now.st_ctim.tv_sec, written[i].st_ctim.tv_sec) << "song " << i;
            EXPECT_EQ(now.st_ctim.tv_nsec, written[i].st_ctim.tv_nsec) << "song " << i;
        }
        for (int i = 0; i < c.files; ++i) {
            QByteArray expected = songs[i];
            for (const Overwritten& o : c.overwritten)
                if (o.file == i)
                    expected.replace(o.from, o.to - o.from, songs[o.source].mid(o.sourceFrom, o.to - o.from));
            const QByteArray name = "/" + QByteArray::number(i) + ".mp3";
            EXPECT_TRUE(ReadBytes(stick.Path() + name) == expected) << "song " << i;
            EXPECT_TRUE(ReadBytes(stick.BackingPath() + name) == songs[i]) << "song " << i << " as kept";
        }
    }
}

TEST(SlowStickTest, CounterfeitStickReadsFilesAlreadyThereAndFilesMadeAnewRight) {
    SlowStick stick(0, {.realCapacityBytes = kMiB});
    REQUIRE_MOUNTED(stick);
    const QByteArray old = Pattern(kMiB, 'o');
    ASSERT_EQ(WriteNew(stick.BackingPath() + "/old.mp3", old), 0);  // there before it was plugged in
    ASSERT_EQ(WriteNew(stick.Path() + "/a.mp3", Pattern(kMiB, 'a')), 0);
    EXPECT_EQ(ReadBytes(stick.Path() + "/old.mp3"), old);
    // A file removed and another made in its place (perhaps with its inode) holds its own bytes.
    ASSERT_EQ(unlink((stick.Path() + "/a.mp3").constData()), 0);
    ASSERT_EQ(WriteNew(stick.Path() + "/b.mp3", Pattern(kMiB / 2, 'b')), 0);
    EXPECT_EQ(ReadBytes(stick.Path() + "/b.mp3"), Pattern(kMiB / 2, 'b'));
    // Emptied and written again past a gap, a file reads its new bytes and zeros, none of its old.
    const int fd = open((stick.Path() + "/b.mp3").constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "new", 3, 10), 3);
    close(fd);
    EXPECT_EQ(ReadBytes(stick.Path() + "/b.mp3"), QByteArray(10, '\0') + "new");
}

// --- FAT32 and exFAT images -------------------------------------------------------------

TEST(FatImageTest, Fat32TakesOnlyPlainNamesAndFoldsCase) {
    FatImage stick(FatKind::Fat32, 80 * kMiB);
    REQUIRE_MOUNTED(stick);
    EXPECT_EQ(stick.IdType(), "vfat");
    const QByteArray root = stick.Path();
    for (const char* bad : {"\"", "*", ":", "<", ">", "?", "\\", "|", "\xe6\xad\x8c"}) {
        const QByteArray name = QByteArray("song") + bad + ".mp3";
        EXPECT_NE(CreateError(root + "/" + name), 0) << name.constData();
    }
    const QByteArray content = Pattern(200'000, 'f');
    ASSERT_EQ(WriteNew(root + "/Song.MP3", content), 0);
    EXPECT_EQ(CreateError(root + "/song.mp3"), EEXIST);  // names are equal without regard to case
    EXPECT_EQ(EntryNames(root), QList<QByteArray>({"Song.MP3"}));
    EXPECT_EQ(ReadBytes(root + "/song.mp3"), content);
}

TEST(FatImageTest, Fat32ReportsItsSizeAndFreeSpace) {
    FatImage stick(FatKind::Fat32, 66 * kMiB);
    REQUIRE_MOUNTED(stick);
    const qint64 total = TotalBytes(stick.Path()), freeBefore = FreeBytes(stick.Path());
    EXPECT_GT(total, 62 * kMiB);
    EXPECT_LE(total, 66 * kMiB);
    const QByteArray song = Pattern(2 * kMiB, 'g');
    ASSERT_EQ(WriteNew(stick.Path() + "/a.mp3", song), 0);
    EXPECT_NEAR(double(freeBefore - FreeBytes(stick.Path())), double(song.size()), double(64 * 1024));
    EXPECT_EQ(ReadBytes(stick.Path() + "/a.mp3"), song);
    stick.Unmount();
    EXPECT_EQ(RunQuietly({FindProgram("fsck.vfat"), "-n", stick.ImagePath()}), 0);
}

TEST(FatImageTest, ExfatKeepsChineseNamesAndEndsInDiskFull) {
    FatImage card(FatKind::Exfat, 8 * kMiB);
    REQUIRE_MOUNTED(card);
    EXPECT_EQ(card.IdType(), "exfat");
    const QByteArray name = "\xe6\xad\x8c\xe6\x9b\xb2.mp3";  // 歌曲.mp3
    const QByteArray content = Pattern(300'000, 'h');
    ASSERT_EQ(WriteNew(card.Path() + "/" + name, content), 0);
    EXPECT_EQ(EntryNames(card.Path()), QList<QByteArray>({name}));
    EXPECT_EQ(ReadBytes(card.Path() + "/" + name), content);
    EXPECT_NE(CreateError(card.Path() + "/a?.mp3"), 0);
    EXPECT_EQ(CreateError(card.Path() + "/" + name.toUpper()), EEXIST);  // "歌曲.MP3": case folds

    EXPECT_EQ(WriteNew(card.Path() + "/big.avi", Pattern(9 * kMiB, 'i')), ENOSPC);
    EXPECT_LT(FreeBytes(card.Path()), 256 * 1024);
    card.Unmount();
    EXPECT_EQ(RunQuietly({FindProgram("fsck.exfat"), "-n", card.ImagePath()}), 0);
}

TEST(FatImageTest, SlowStickOverAnImageKeepsTheImagesRules) {
    FatImage image(FatKind::Fat32, 66 * kMiB);
    REQUIRE_MOUNTED(image);
    SlowStick stick(4'000'000, {.backing = image.Path()});
    REQUIRE_MOUNTED(stick);
    EXPECT_EQ(CreateError(stick.Path() + "/a?.mp3"), EPERM);
    ASSERT_EQ(WriteNew(stick.Path() + "/A.mp3", "song"), 0);
    EXPECT_EQ(CreateError(stick.Path() + "/a.MP3"), EEXIST);
    EXPECT_EQ(TotalBytes(stick.Path()), TotalBytes(image.Path()));
    EXPECT_EQ(ReadBytes(image.Path() + "/A.mp3"), "song");
}

}  // namespace
