#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

#include "support/fusemount.h"
#include "support/tempfolder.h"

// A slow USB stick: a backing folder mirrored at a mount point through our own FUSE
// pass-through (tests/tools/slowstick.cpp), whose writes go no faster than the given rate.
// Mounted for the life of the object; skip a test with GTEST_SKIP() when !Mounted() and
// !FuseAvailable(), fail it otherwise (Error() says why).
//
//   SlowStick stick(4'000'000);                              // 4 MB/s, backed by a temporary folder
//   SlowStick small(4'000'000, {.capacityBytes = 1 << 20});  // and 1 MiB in size
//   SlowStick fat(4'000'000, {.backing = image.Path()});     // a slow FAT stick over a FatImage
//   SlowStick big(0, {.maxFileBytes = SlowStick::kFat32MaxFileBytes});  // FAT32's file size limit
//
// What it does, measured on the 2-core test machine (ext4 backing folder):
// - Rate: one shared clock for all writes through the mount, so three files written at once
//   share the rate as on one device. 8 MB at 4 MB/s takes 1.9-2.0 s with 8 KiB, 128 KiB or
//   1 MiB writes (the first 100 ms of idle time is credit, so a burst of rate/10 goes at once).
//   Reads, metadata and fsync are not slowed.
// - Everything a safe copy uses passes through to the backing folder: O_CREAT|O_EXCL, write,
//   pwrite, fsync, fdatasync, fsync of a folder, renameat2 with RENAME_NOREPLACE (really
//   refuses to replace, EEXIST) or RENAME_EXCHANGE, link, symlink, unlink, mkdir, rmdir,
//   utimens, chmod, truncate, statfs, flock. POSIX and OFD locks are kept by the kernel for
//   the mount (they hold between processes using the mount, not against the backing folder).
//   copy_file_range and fallocate are not offered (EXDEV / EOPNOTSUPP: callers fall back).
// - Names are those of the backing folder's file system: any byte but "/" and NUL on ext4.
//   No caching: what a test lays out in BackingPath() shows at Path() at once.
// - With capacityBytes, statfs reports that size (4 KiB blocks) with the files' total size
//   taken off, and a write that would go past it writes what fits (a short write) or fails
//   with ENOSPC; removing a file gives its bytes back.
// - Pull(): every later operation on the mount fails with EIO (open files included), as a
//   stick pulled out mid-copy; the mount stays until the object goes.
// - refuseRenameFlags: rename with any flag answers EINVAL, as some FUSE file systems do.
// - maxFileBytes: no file grows past it, as Linux's vfat driver keeps FAT32 files below 4 GiB
//   (kFat32MaxFileBytes): a write starting there fails with EFBIG, one crossing it is short,
//   truncate past it fails with EFBIG. Sparse files on the ext4 backing folder make this quick
//   to test, where fusefat takes half a minute to reach 4 GiB (see fatimage.h).
class SlowStick {
  public:
    struct Options {
        qint64 capacityBytes = 0;        // 0: the backing folder's own free space
        qint64 maxFileBytes = 0;         // 0: no limit; kFat32MaxFileBytes: as on a FAT32 stick
        bool refuseRenameFlags = false;  // renameat2 flags answered with EINVAL
        QByteArray backing{};            // empty: a fresh temporary folder
    };

    // The largest file FAT32 holds, as Linux's vfat driver enforces it.
    static constexpr qint64 kFat32MaxFileBytes = (qint64(4) << 30) - 1;

    explicit SlowStick(qint64 rateBytesPerSecond, const Options& options);
    explicit SlowStick(qint64 rateBytesPerSecond) : SlowStick(rateBytesPerSecond, Options{}) {}
    ~SlowStick();
    SlowStick(const SlowStick&) = delete;
    SlowStick& operator=(const SlowStick&) = delete;

    bool Mounted() const { return mount_ && mount_->Mounted(); }
    QString Error() const { return mount_ ? mount_->Error() : QString(); }
    QByteArray Path() const;         // the mount point, native bytes
    QByteArray BackingPath() const;  // the folder mirrored there
    // The stick is pulled out: from now on every operation on it fails with EIO.
    void Pull();
    // The stick stops answering, as a failing one holding every read, until Thaw(); a frozen
    // stick is thawed before it is unmounted.
    void Freeze();
    void Thaw();
    void Unmount();

  private:
    TempFolder folder_;  // holds the mount point, the server's log and the default backing folder
    QByteArray backing_;
    std::unique_ptr<FuseMount> mount_;
};
