// The real-file-system fixtures the copy tests and benchmarks stand on: they must behave like
// the slow sticks and FAT cards they stand for, or those tests prove nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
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
#include "support/slowstick.h"

namespace {

// One MiB, used to size the images and the stick capacity below.
constexpr qint64 kMiB = 1 << 20;

// Deterministic bytes: seed plus 7i plus i/4096, cut to a char. Since 7 times 4096 is 28672, an
// exact multiple of 256, the 7i term alone would repeat every 4096 bytes; the i/4096 term shifts
// each block by one, so byte 4096 is seed+1 while byte 0 is seed.
QByteArray Pattern(qsizetype size, char seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = char(seed + i * 7 + i / 4096);
    return bytes;
}

// Writes the content into a new file in chunks as a copy does; returns errno, 0 when all went.
int WriteNew(const QByteArray& path, const QByteArray& content, qsizetype chunk = 128 * 1024) {
    // O_EXCL makes an existing name fail with EEXIST instead of being truncated.
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    for (qsizetype done = 0; done < content.size();) {
        const ssize_t n = write(fd, content.constData() + done, size_t(qMin(chunk, content.size() - done)));
        // A write that returns 0 is turned into EIO, so the loop cannot spin forever without
        // progress.
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            close(fd);
            return err;
        }
        done += n;
    }
    // fsync makes the data reach the device, so rate limits and ENOSPC show up here. The first
    // error wins: fsync's, otherwise close's.
    const int synced = fsync(fd) == 0 ? 0 : errno;
    const int closed = close(fd) == 0 ? 0 : errno;
    return synced ? synced : closed;
}

// Seconds taken to write these files, each on its own thread, all at once.
double SecondsToWriteAtOnce(const QList<QByteArray>& paths, const QByteArray& content) {
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> writers;
    // Each entry starts at -1, so a writer that never stored a result still fails the check.
    std::vector<int> errors(size_t(paths.size()), -1);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Every writer starts before any join, so the writes overlap; i is captured by value, so
        // each thread keeps its own index.
        writers.emplace_back([&, i] { errors[size_t(i)] = WriteNew(paths[i], content); });
    }
    for (std::thread& writer : writers) writer.join();
    for (int err : errors) EXPECT_EQ(err, 0) << strerror(err);
    return double(clock.nsecsElapsed()) / 1e9;
}

// RENAME_NOREPLACE fails with EEXIST when the target name exists instead of replacing it. Returns
// 0 on success, otherwise errno.
int RenameNoReplace(const QByteArray& from, const QByteArray& to) {
    return renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

// Uses the blocks free to an unprivileged user, f_bavail, times the fragment size; -1 when statvfs
// fails, as on a pulled stick.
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

// A mount point sits on a different device from its parent folder.
bool IsMountPoint(const QByteArray& path) {
    struct stat here, parent;
    return stat(path.constData(), &here) == 0 && stat((path + "/..").constData(), &parent) == 0 &&
           here.st_dev != parent.st_dev;
}

// --- The slow stick ---------------------------------------------------------------------

TEST(SlowStickTest, WritesNoFasterThanItsRateAndLandsInTheBackingFolder) {
    // 3,000,000 bytes at 2,000,000 bytes a second take 1.5 s; the upper bound of 6 s allows for a
    // slow machine.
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
    // Runs each step of the safe copy in the order used on a stick: write a temporary, patch it in
    // place, sync, set the time, sync the folder, rename it without replacing, link it.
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
    // Overwrites bytes 10 and 11 and then puts the originals back, so the file must still equal
    // content, as checked at the end.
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
    // RENAME_NOREPLACE fails with EINVAL while a plain rename works, so code that asks for it must
    // be ready to fall back.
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
    // 1024 KiB minus the first file's 600 KiB leaves 424 KiB.
    EXPECT_EQ(FreeBytes(stick.Path()), kMiB - 600 * 1024);

    // The second file gets what is left, then the disk is full.
    EXPECT_EQ(WriteNew(stick.Path() + "/second.mp3", Pattern(600 * 1024, 'e')), ENOSPC);
    struct stat info;
    ASSERT_EQ(stat((stick.BackingPath() + "/second.mp3").constData(), &info), 0);
    // The second file got exactly the 424 KiB that were left before ENOSPC.
    EXPECT_EQ(info.st_size, 424 * 1024);
    EXPECT_EQ(FreeBytes(stick.Path()), 0);

    // Removing a file gives its room back.
    EXPECT_EQ(unlink((stick.Path() + "/first.mp3").constData()), 0);
    // Removing the first file leaves only the second's 424 KiB in use: 1024 minus 424 is 600 KiB
    // free.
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
    // Writing the last allowed byte succeeds, and writing at the limit fails. Ten bytes from four
    // before the limit write only 4, and a write past the limit fails.
    for (const Case& c : {Case{limit - 1, 1, 1}, Case{limit, 1, -1}, Case{limit - 4, 10, 4}, Case{limit + 7, 1, -1}}) {
        SCOPED_TRACE(c.offset);
        // errno is cleared before each write, so an EFBIG left over from an earlier case cannot
        // make a failing case pass.
        errno = 0;
        EXPECT_EQ(pwrite(fd, "0123456789", size_t(c.bytes), c.offset), c.written);
        if (c.written < 0) {
            EXPECT_EQ(errno, EFBIG);
        }
    }
    // Growing the file past the limit is refused as well, so the file ends exactly at the limit.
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
    // After the pull, even a descriptor opened before it fails with EIO, as do new creates and
    // statvfs.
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
    // Destroying the object must unmount within 8 s although a descriptor on it is still open; the
    // descriptor is closed only afterwards.
    stick.reset();
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_FALSE(IsMountPoint(mountPoint));
    close(fd);
}

// --- FAT32 and exFAT images -------------------------------------------------------------

TEST(FatImageTest, Fat32TakesOnlyPlainNamesAndFoldsCase) {
    FatImage stick(FatKind::Fat32, 80 * kMiB);
    REQUIRE_MOUNTED(stick);
    EXPECT_EQ(stick.IdType(), "vfat");
    const QByteArray root = stick.Path();
    // Each of these characters, and one non-ASCII byte sequence, must be refused in a FAT32 name.
    for (const char* bad : {"\"", "*", ":", "<", ">", "?", "\\", "|", "\xe6\xad\x8c"}) {
        const QByteArray name = QByteArray("song") + bad + ".mp3";
        EXPECT_NE(CreateError(root + "/" + name), 0) << name.constData();
    }
    const QByteArray content = Pattern(200'000, 'f');
    ASSERT_EQ(WriteNew(root + "/Song.MP3", content), 0);
    // The name in a different case already exists, yet the listing keeps the case it was written
    // in, and reading through either case gives the same bytes.
    EXPECT_EQ(CreateError(root + "/song.mp3"), EEXIST);  // names are equal without regard to case
    EXPECT_EQ(EntryNames(root), QList<QByteArray>({"Song.MP3"}));
    EXPECT_EQ(ReadBytes(root + "/song.mp3"), content);
}

TEST(FatImageTest, Fat32ReportsItsSizeAndFreeSpace) {
    FatImage stick(FatKind::Fat32, 66 * kMiB);
    REQUIRE_MOUNTED(stick);
    const qint64 total = TotalBytes(stick.Path()), freeBefore = FreeBytes(stick.Path());
    // Some of the 66 MiB image goes to the file system itself, so the usable total must be above
    // 62 MiB and at most 66 MiB.
    EXPECT_GT(total, 62 * kMiB);
    EXPECT_LE(total, 66 * kMiB);
    const QByteArray song = Pattern(2 * kMiB, 'g');
    ASSERT_EQ(WriteNew(stick.Path() + "/a.mp3", song), 0);
    // Free space falls by the 2 MiB written, give or take 64 KiB for rounding up to whole
    // clusters.
    EXPECT_NEAR(double(freeBefore - FreeBytes(stick.Path())), double(song.size()), double(64 * 1024));
    EXPECT_EQ(ReadBytes(stick.Path() + "/a.mp3"), song);
    stick.Unmount();
    // fsck -n only checks the image; exit code 0 means it found the image consistent after
    // unmounting.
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

    // 9 MiB cannot fit on an 8 MiB card, so the write ends with ENOSPC and leaves less than 256
    // KiB free.
    EXPECT_EQ(WriteNew(card.Path() + "/big.avi", Pattern(9 * kMiB, 'i')), ENOSPC);
    EXPECT_LT(FreeBytes(card.Path()), 256 * 1024);
    card.Unmount();
    EXPECT_EQ(RunQuietly({FindProgram("fsck.exfat"), "-n", card.ImagePath()}), 0);
}

TEST(FatImageTest, SlowStickOverAnImageKeepsTheImagesRules) {
    FatImage image(FatKind::Fat32, 66 * kMiB);
    REQUIRE_MOUNTED(image);
    // A stick whose backing is the mounted image, so every operation through the stick meets
    // FAT32's rules.
    SlowStick stick(4'000'000, {.backing = image.Path()});
    REQUIRE_MOUNTED(stick);
    // The image's refusal of "?" comes back through the stick as EPERM.
    EXPECT_EQ(CreateError(stick.Path() + "/a?.mp3"), EPERM);
    ASSERT_EQ(WriteNew(stick.Path() + "/A.mp3", "song"), 0);
    EXPECT_EQ(CreateError(stick.Path() + "/a.MP3"), EEXIST);
    // The stick reports the image's size as its own.
    EXPECT_EQ(TotalBytes(stick.Path()), TotalBytes(image.Path()));
    EXPECT_EQ(ReadBytes(image.Path() + "/A.mp3"), "song");
}

}  // namespace
