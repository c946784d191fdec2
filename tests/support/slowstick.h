#pragma once
#include <QByteArray>
#include <QList>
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
//   SlowStick usb(4'000'000, {.readBytesPerSecond = 20'000'000});     // and reads at 20 MB/s
//   SlowStick kept(0, {.journal = true, .keepsCache = true});  // what reached it; a kernel's cache
//   SlowStick failing(0, {.wrongReads = {{"b.mp3"}, {"*.avi", 4096, 10}}});  // reads some bytes wrong
//   SlowStick fake(0, {.capacityBytes = 64 << 20, .realCapacityBytes = 4 << 20});  // counterfeit
//   SlowStick held(0, {.holdOpen = "mp3/a.mp3"});  // the first open of it waits for ReleaseHold()
//
// What it does, measured on the 2-core test machine (ext4 backing folder):
// - Rate: one shared clock for all writes through the mount, so three files written at once
//   share the rate as on one device. 8 MB at 4 MB/s takes 1.9-2.0 s with 8 KiB, 128 KiB or
//   1 MiB writes (the first 100 ms of idle time is credit, so a burst of rate/10 goes at once).
//   Metadata and fsync are not slowed.
// - readBytesPerSecond: reads that reach the stick go no faster, on the same clock as the
//   writes (a stick reads or writes, never both at once): a read and a write at once take
//   about the sum of their times. 8 MB written at 4 MB/s took 1.91 s [1.91-1.92], read back at
//   20 MB/s 0.40 s [0.39-0.40]. Without it, reads are not slowed.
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
//
// For read-back checks (measured here, Linux 6.18, libfuse 3.14):
// - Page cache, by default: every read reaches the stick, even one on the descriptor that has
//   just written and fsynced the file: with no attribute caching the kernel sees the file's
//   new modification time and drops its pages. So a check that reads the page cache instead of
//   the stick cannot be told apart here. Use keepsCache for that.
// - keepsCache: file data stays cached as on a stick the kernel drives itself. A read right
//   after writing, or through a new open, comes from the page cache and never reaches the
//   stick. posix_fadvise(POSIX_FADV_DONTNEED) over a written and fsynced file drops its pages,
//   and the next read reaches the stick again. O_DIRECT opens and reads work, at any alignment,
//   and each reaches the stick. A file's bytes changed in BackingPath() after they were cached
//   do not show until then.
// - syncfs (and so sync) on the mount sends the stick nothing at all; only fsync, fdatasync and
//   fsync of a folder reach it (Journal() shows them).
// - journal: Journal() lists each create, mkdir, write, read, flush, release, fsync, fdatasync,
//   fsyncdir, rename, link, unlink, rmdir and truncate that reached the stick, with the path as
//   it was then, in order. A flush comes within close(); a release when the kernel lets the
//   file go, after close() has returned, so it may come after later requests. A failure the
//   kernel answers itself (a name not there) never reaches the stick. A write of 1 MiB came as
//   one request.
// - wrongReads: the stick keeps what was written (BackingPath() shows it) and returns it with
//   each byte's bits inverted, in the range given, for the files a rule names. A rule is matched
//   against the name the file has when it is read: a copy that checks a file under a temporary
//   name before moving it into place reads it right unless the glob also names the temporary.
//   The first rule that names a file holds.
// - realCapacityBytes: a counterfeit stick. It holds that many bytes (in the server's memory),
//   and the data of each write is laid at the next place on them in the order written, going
//   round to the start: once more has been written than it holds, earlier files read back as
//   later files' bytes, while each file reads right just after it was written. Files already in
//   the backing folder when it is mounted read as they are. statfs reports capacityBytes (the
//   size it claims), else the backing folder's space.
// - holdOpen: the first open of a file it names (a glob, matched as wrongReads' are) waits in
//   the stick until ReleaseHold(); WaitHeld() waits until it does. Meanwhile a test changes the
//   backing folder as another program would change the stick. The open, let go, opens what the
//   backing folder then holds under that name. Pull() lets it go too.
// - What each option costs, 5 runs over a tmpfs backing folder (bench/fs_stick_bench), median
//   [min-max]: the plain stick writes and fsyncs 64 MiB in 0.11 s [0.08-0.16] and reads it back
//   in 0.09 s [0.06-0.11], and writes and fsyncs 2000 files of 4 KiB in 0.38 s [0.32-0.48]. The
//   journal and keepsCache cost nothing measurable; wrongReads adds about 0.02 s to reading
//   64 MiB; a counterfeit stick writes 64 MiB in 0.21 s [0.18-0.34] (each byte is also copied
//   onto its device). Over an ext4 backing folder its own fsyncs dominate: the 2000 small files
//   took 2.8-6.8 s on the loaded machine.
class SlowStick {
  public:
    // Reads of the files glob names return wrong bytes from offset from, bytes of them (-1: to
    // the end). A glob with "/" is matched against the path from the stick's root ("mp3/b*"),
    // one without against the file's name alone ("b.mp3"); the first rule naming a file holds.
    struct WrongReads {
        QByteArray glob;
        qint64 from = 0;
        qint64 bytes = -1;
    };

    struct Options {
        qint64 capacityBytes = 0;        // 0: the backing folder's own free space
        qint64 realCapacityBytes = 0;    // 0: an honest stick; else a counterfeit holding this much
        qint64 maxFileBytes = 0;         // 0: no limit; kFat32MaxFileBytes: as on a FAT32 stick
        bool refuseRenameFlags = false;  // renameat2 flags answered with EINVAL
        QByteArray backing{};            // empty: a fresh temporary folder
        qint64 readBytesPerSecond = 0;   // 0: reads are not slowed
        bool journal = false;            // keep Journal()
        bool keepsCache = false;         // file data stays in the page cache until dropped
        QList<WrongReads> wrongReads{};
        QByteArray holdOpen{};  // a glob: the first open of a file it names waits (see above)
    };

    // A request that reached the stick, as the journal holds it (tests/tools/stickjournal.h).
    struct Event {
        QByteArray op;    // create, mkdir, write, read, flush, release, fsync, fdatasync, fsyncdir,
                          // rename, link, unlink, rmdir, truncate
        QByteArray path;  // from the stick's root: "/mp3/a.mp3"
        QByteArray to;    // rename, link: the new name
        qint64 offset = -1;
        qint64 bytes = -1;  // asked for
        qint64 result = 0;  // write, read: bytes done; else 0; -errno when it failed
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
    // Whether an open holdOpen names is waiting, once one is (false after timeoutMs); and lets it go.
    bool WaitHeld(int timeoutMs = 30000) const;
    void ReleaseHold();
    // What reached the stick so far, in order; empty unless Options::journal.
    QList<Event> Journal() const;

  private:
    QByteArray JournalPath() const;
    QByteArray HoldReleasePath() const;

    TempFolder folder_;  // holds the mount point, the server's log and the default backing folder
    QByteArray backing_;
    std::unique_ptr<FuseMount> mount_;
};
