#pragma once
#include <sys/types.h>
#include <QByteArray>

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

#include "fs/copyfailure.h"
#include "fs/fd.h"

// How a file written elsewhere takes its name without replacing one: a rename that refuses to
// replace, else a hard link, else a look-up and a plain rename under the target folder's lock.
// A mount that refuses one way is asked the next from then on.
enum class MoveWay { NoReplace, Link, LockedRename };

// Where a copy writes: a drive's mount point or a category folder, opened once. Every folder
// below it is opened relative to it, never through a link, and must be on its device, so
// nothing on a stick can lead a copy off it. What its file system offers is learnt once.
class CopyRoot {
  public:
    // Opens the folder at path (a category folder's path may be a link). With a device given
    // (a drive as it was listed) the folder must be on it, else DriveGone. The root, or why not.
    static std::expected<std::shared_ptr<const CopyRoot>, Failure> Open(const QByteArray& path,
                                                                        std::optional<dev_t> device);

    int fd() const { return fd_.get(); }
    const QByteArray& path() const { return path_; }
    dev_t device() const { return dev_; }
    // FUSE: the kernel does not write the device itself, so flushing the whole file system
    // reaches nothing; each file and folder is flushed on its own.
    bool FlushEachFile() const { return fuse_; }
    // Files can be written nameless (O_TMPFILE) and linked to their names: asked once.
    bool OffersTmpFile() const;
    MoveWay Way() const { return way_.load(); }
    void Refused(MoveWay next) const { way_.store(next); }

    // The folder of that name right below the root (the root itself when name is empty),
    // made when it is missing and make is set. A link or anything but a folder there is
    // ENOTDIR; a folder on another device, EXDEV.
    std::expected<Fd, int> OpenBelow(const QByteArray& name, bool make) const;
    // The root's path still leads to the folder opened: a stick pulled and another mounted in
    // its place, or a category folder moved, must not receive what was meant for the first.
    bool StillAtPath() const;
    // The bytes its file system has free for Tarn now; nullopt when it cannot be told.
    std::optional<qint64> FreeBytes() const;

  private:
    CopyRoot(QByteArray path, Fd fd, dev_t dev, ino_t ino, bool fuse);

    QByteArray path_;
    Fd fd_;
    dev_t dev_;
    ino_t ino_;
    bool fuse_;
    mutable std::once_flag tmpFileAsked_;
    mutable bool tmpFile_ = false;
    mutable std::atomic<MoveWay> way_ = MoveWay::NoReplace;
};
