#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

#include "support/fusemount.h"
#include "support/tempfolder.h"

// A stick whose folders list their entries in the order a FAT folder holds them, which is the
// order car stereos and cheap players play a folder's files in. A backing folder is mirrored at
// a mount point through our own FUSE pass-through (tests/tools/vfatstick.cpp), which keeps, per
// folder, a table of 32-byte slots as Linux's vfat driver does (fs/fat/dir.c, fat_add_entries)
// and lists entries in slot order:
// - a new entry takes the first run of free slots long enough, from the folder's start; the
//   slots of removed entries count as free;
// - a name that is a valid all-uppercase 8.3 name ("SONG.MP3") takes one slot; any other name
//   one per 13 UTF-16 units plus one ("song.mp3": 2, a 14-character Chinese name: 3);
// - a rename to a free name adds the new entry before it frees the old one (a rename within one
//   folder never lands in its own old slots); one onto a taken name keeps that name's slots.
// So a temporary written beside its target and then renamed leaves a hole the next new name
// fills: 12 files written that way in one batch list as 2 3 ... 12 1.
//
// Skip a test with REQUIRE_MOUNTED(stick) where FUSE cannot be had.
//
//   VfatStick stick;                                            // renameat2 flags and link work
//   VfatStick fat({.refuseRenameFlags = true, .refuseLink = true});  // as fusefat, exfat-fuse
//   stick.Order("mp3")      // {"01.mp3", "02.mp3", ...}: the folder's names in slot order
//   stick.Journal()         // {"create /.tarn-staging/...", "fsync ...", "rename A B", ...}
//
// What else it is:
// - A pass-through onto the backing folder's file system (ext4 or tmpfs here): names are
//   case-sensitive and any byte but "/" and NUL; no FAT name rules, no size limit, no rate.
// - The mount's type is "fuse.vfatstick", so Tarn takes it for a FAT stick mounted through FUSE.
// - Open, create (O_EXCL), read, write, mknod (FIFOs), mkdir, rmdir, unlink, symlink, utimens,
//   chmod, truncate and statfs pass through. fsync and fsync of a folder are journaled and
//   answered at once without flushing the backing disk, which keeps tests quick. With refuseRenameFlags
//   renameat2 with a flag answers EINVAL; with refuseLink link answers EPERM; plain rename
//   replaces a taken name as a FUSE FAT driver does. O_TMPFILE is not offered.
// - flock and POSIX locks are the kernel's: they hold between users of this mount.
// - Journal(): the operations that changed a folder or flushed, in the order they were done,
//   one line each ("create P", "mknod P", "mkdir P", "symlink P", "link P Q", "unlink P",
//   "rmdir P", "rename P Q", "fsync P", "fsyncdir P"; paths from the mount's root), and the calls
//   the options refused ("refused-rename P Q", "refused-link P Q").
class VfatStick {
  public:
    struct Options {
        bool refuseRenameFlags = false;
        bool refuseLink = false;
    };

    explicit VfatStick(const Options& options);
    VfatStick() : VfatStick(Options{}) {}
    ~VfatStick();
    VfatStick(const VfatStick&) = delete;
    VfatStick& operator=(const VfatStick&) = delete;

    bool Mounted() const { return mount_ && mount_->Mounted(); }
    QString Error() const { return mount_ ? mount_->Error() : QString(); }
    QByteArray Path() const;         // the mount point, native bytes
    QByteArray BackingPath() const;  // the folder mirrored there
    // The names in a folder of the stick (relative to its root; empty: the root), in slot order.
    QList<QByteArray> Order(const QByteArray& folder) const;
    QList<QByteArray> Journal() const;
    void Unmount();

  private:
    TempFolder folder_;  // holds the mount point, the backing folder, the journal and the log
    std::unique_ptr<FuseMount> mount_;
};
