/*
 * Opens a copy root's folder once and keeps its descriptor, device and inode, so folders below it
 * are opened relative to that descriptor and checked against that device. Open hands out a shared
 * const root. OffersTmpFile probes the file system once, and Way and Refused share the move way
 * across threads. StillAtPath and FreeBytes ask afresh on each call.
 */
#include "fs/copyroot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>

#include "fs/fskind.h"
#include "fs/openfolder.h"
#include "fs/samefile.h"
#include "text/paths.h"

namespace {
// O_NOFOLLOW makes a link in the last place fail with ELOOP, which OpenBelow reports as ENOTDIR.
constexpr int kBelowFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK;
}  // namespace

CopyRoot::CopyRoot(QByteArray path, Fd fd, dev_t dev, ino_t ino, bool fuse)
    : path_(std::move(path)), fd_(std::move(fd)), dev_(dev), ino_(ino), fuse_(fuse) {}

std::expected<std::shared_ptr<const CopyRoot>, Failure> CopyRoot::Open(const QByteArray& path,
                                                                       std::optional<dev_t> device) {
    std::expected<Fd, int> opened = OpenFolder(path, LastLink::Follow);
    if (!opened)
        return std::unexpected(device ? Failure{FailKind::DriveGone, opened.error()} : TargetFailure(opened.error()));
    struct stat info;
    if (fstat(opened->get(), &info) != 0) return std::unexpected(TargetFailure(errno));
    if (device && info.st_dev != *device) return std::unexpected(Failure{FailKind::DriveGone, ENODEV});
    const bool fuse = IsFuse(opened->get());
    return std::shared_ptr<const CopyRoot>(new CopyRoot(path, std::move(*opened), info.st_dev, info.st_ino, fuse));
}

bool CopyRoot::OffersTmpFile() const {
    std::call_once(tmpFileAsked_, [this] {
        // A FUSE server would be asked to link the file, which FAT and exFAT drivers refuse.
        if (fuse_) return;
        // Only whether the O_TMPFILE open succeeded is kept; the probe's descriptor closes with
        // its temporary.
        tmpFile_ = OpenAt(fd_.get(), ".", O_TMPFILE | O_WRONLY, 0600).has_value();
    });
    return tmpFile_;
}

std::expected<Fd, int> CopyRoot::OpenBelow(const QByteArray& name, bool make) const {
    if (name.isEmpty()) return OpenAt(fd_.get(), ".", kBelowFlags);
    if (!IsPlainEntryName(name)) return std::unexpected(EINVAL);
    // At most two tries: ENOENT with make set runs mkdirat, then attempt 1 opens again, and a
    // second failure is returned as it is.
    for (int attempt = 0;; ++attempt) {
        std::expected<Fd, int> folder = OpenAt(fd_.get(), name.constData(), kBelowFlags);
        if (folder) {
            struct stat info;
            if (fstat(folder->get(), &info) != 0) return std::unexpected(errno);
            if (info.st_dev != dev_) return std::unexpected(EXDEV);
            return folder;
        }
        if (folder.error() == ELOOP) return std::unexpected(ENOTDIR);
        if (folder.error() != ENOENT || !make || attempt > 0) return folder;
        // Made by someone else meanwhile is as good.
        if (mkdirat(fd_.get(), name.constData(), 0777) != 0 && errno != EEXIST) return std::unexpected(errno);
    }
}

bool CopyRoot::StillAtPath() const {
    const std::expected<Fd, int> now = OpenFolder(path_, LastLink::Follow);
    struct stat info;
    return now && fstat(now->get(), &info) == 0 && SameFile(info, dev_, ino_);
}

std::optional<qint64> CopyRoot::FreeBytes() const {
    struct statvfs info;
    if (fstatvfs(fd_.get(), &info) != 0) return std::nullopt;
    // Free blocks open to unprivileged users times the fragment size: 1000 blocks of 4096 bytes
    // give 4,096,000.
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}
