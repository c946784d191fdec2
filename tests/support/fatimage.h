#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

#include "support/fusemount.h"
#include "support/tempfolder.h"

enum class FatKind { Fat32, Exfat };

// A real FAT32 or exFAT file system, as on a USB stick or memory card: a sparse image file
// made with mkfs.vfat -F 32 / mkfs.exfat and mounted read-write through FUSE (fusefat; exfat-fuse
// on a loop device) for the life of the object, since this kernel has no vfat or exfat driver.
// Skip a test with GTEST_SKIP() when !Mounted() and !FuseAvailable(), fail it otherwise (Error()
// says why); REQUIRE_MOUNTED(image) does both.
//
//   FatImage stick(FatKind::Fat32, 80 << 20);  // at least 66 MiB: FAT32 needs 65,525 clusters
//   FatImage card(FatKind::Exfat, 16 << 20);   // at least 4 MiB (8 MiB has about 6 MiB free)
//   FakeDriveSpec spec{.mountPoint = stick.Path(), .idType = stick.IdType()};  // for FakeUdisks
//   SlowStick slow(4'000'000, {.backing = stick.Path()});  // a slow FAT stick (declare it after)
//
// What each really does on this machine (Debian 12: fusefat 0.1a, exfat-fuse 1.3.0), measured:
//
// FAT32 through fusefat
// - Names: ASCII only. A name holding a Chinese character or any of " * : < > ? \ | fails
//   with EPERM. Case-insensitive: "a.MP3" opens "A.mp3", and O_EXCL on it gives EEXIST; the
//   name is listed as first written. Trailing dots and spaces are kept as given ("t." stays).
// - Every failure is EPERM: a full disk, a name refused, link. There is no ENOSPC and no
//   EFBIG: use an exFAT image, a SlowStick with capacityBytes or a tmpfs for a full disk's
//   errno, and SlowStick's maxFileBytes for the 4 GiB limit.
// - The 4 GiB limit cannot be shown quickly: writing a file from start to end stops with EPERM
//   at 4 GiB - 64 KiB (about 30 s), and a write at an offset of 4 GiB or more lands at that
//   offset less 4 GiB (after 15-25 s), silently. Never let a copy rely on it: check first.
// - Files cannot grow by ftruncate (EPERM; a size of 4 GiB or more wraps around as above).
//   A write past the end fills the gap only sometimes (1 MiB past a new file's end: EPERM,
//   64 MiB past: filled): write files from start to end, as a copy does.
// - renameat2 RENAME_NOREPLACE: EINVAL (this FUSE library passes no flags), except EEXIST
//   when the target exists (the kernel checks that first). Plain rename replaces the target.
//   link: EPERM; symlink, chmod: ENOSYS. fsync, fdatasync and utimens succeed.
// - statfs: exact, in 1 KiB blocks (clusters of 1-4 KiB are chosen by size; fusefat would
//   report 0 blocks with 512-byte ones); free space goes down as files are written.
// - Speed: large writes about 10 MB/s with 1 KiB clusters (images under 130 MiB), 36 MB/s with
//   4 KiB clusters (258 MiB and more). Creating a file costs about 3 ms in an empty folder and
//   grows with the folder's entries (about 70 ms each by the 100th): keep to a few dozen files
//   a folder. One request at a time: files written at once take turns.
// - After Unmount() the image is consistent (fsck.vfat -n finds nothing wrong).
//
// exFAT through exfat-fuse
// - Names: Unicode, Chinese kept byte for byte. A name holding " * : < > ? \ | fails with
//   ENOENT. Case-insensitive like FAT32; trailing dots and spaces kept. No 4 GiB limit.
// - A full disk gives ENOSPC (write, ftruncate). statfs is exact, in 4 KiB blocks.
// - renameat2 RENAME_NOREPLACE: EINVAL (EEXIST when the target exists); link: EPERM;
//   symlink: ENOSYS; chmod, utimens, fsync and fdatasync succeed.
// - Speed: large writes about 300 MB/s, about 3 ms a small file with fsync, however full the
//   folder. After Unmount() the image is consistent (fsck.exfat -n).
class FatImage {
  public:
    FatImage(FatKind kind, qint64 sizeBytes);
    ~FatImage();
    FatImage(const FatImage&) = delete;
    FatImage& operator=(const FatImage&) = delete;

    bool Mounted() const { return mount_ && mount_->Mounted(); }
    QString Error() const;
    QByteArray Path() const;       // the mount point, native bytes
    QByteArray ImagePath() const;  // the image file
    // The file-system type UDisks2 reports for such a stick (Block.IdType): "vfat" or "exfat".
    QString IdType() const;
    void Unmount();

  private:
    bool MakeImage(qint64 sizeBytes);
    QList<QByteArray> ServerCommand();

    FatKind kind_;
    TempFolder folder_;  // holds the image, the mount point and the server's log
    int loopFd_ = -1;    // the loop device an exFAT image is served from, until it is mounted
    QString error_;
    std::unique_ptr<FuseMount> mount_;
};
