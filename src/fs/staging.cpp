#include "fs/staging.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "fs/foldernames.h"
#include "fs/samefile.h"
#include "fs/stagingnames.h"

using namespace stagingnames;

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK;

// The staging folder, made when missing; never a link or a folder of another device.
std::expected<Fd, int> OpenFolder(const CopyRoot& root) {
    for (int attempt = 0;; ++attempt) {
        std::expected<Fd, int> folder = OpenAt(root.fd(), kFolder, kFolderFlags);
        if (folder) {
            struct stat self, top;
            if (fstat(folder->get(), &self) != 0 || fstat(root.fd(), &top) != 0) return std::unexpected(errno);
            if (self.st_dev != top.st_dev) return std::unexpected(EXDEV);
            return folder;
        }
        if (folder.error() == ELOOP) return std::unexpected(ENOTDIR);
        if (folder.error() != ENOENT || attempt > 2) return folder;
        if (mkdirat(root.fd(), kFolder, 0700) != 0 && errno != EEXIST) return std::unexpected(errno);
    }
}

bool SameEntry(int folder, const QByteArray& name, int fd) {
    struct stat named, held;
    return fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &held) == 0 &&
           SameFile(named, held.st_dev, held.st_ino);
}

struct Claim {
    QByteArray run;
    Fd lock;
};

// A new run's lock, made and locked; or the errno it could not be had with. Another run clearing
// the folder may see the file for a moment before it is locked and remove it: the claim then
// starts again under a new name. A folder removed meanwhile by a run that found it empty shows as
// ENOENT.
std::expected<Claim, int> ClaimRun(int folder) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        QByteArray run = NewRun();
        const QByteArray name = LockOf(run);
        std::expected<Fd, int> lock =
            OpenAt(folder, name.constData(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (!lock) {
            if (lock.error() == EEXIST) continue;
            return std::unexpected(lock.error());
        }
        if (flock(lock->get(), LOCK_EX | LOCK_NB) == 0 && SameEntry(folder, name, lock->get()))
            return Claim{std::move(run), std::move(*lock)};
    }
    return std::unexpected(EAGAIN);
}

// Whether the folder holds nothing but the names a FUSE driver gives files removed while still
// open (".fuse_hidden…"); they go once the driver has been told the files are closed.
bool OnlyReleasingFilesLeft(int folder) {
    bool onlyThose = true;
    const bool listed = ForEachName(folder, [&](const char* name) {
        if (!QByteArray(name).startsWith(".fuse_hidden")) onlyThose = false;
    });
    return listed && onlyThose;
}

// Fails while another run still uses the folder, as it should. A FUSE driver hears of a close
// only a moment after it, so the folder may still hold hidden names of this run's files: it is
// tried again for a while then. Its going is flushed too: a stick pulled out at once must not
// keep an empty folder a car stereo would list.
void RemoveFolder(int root, int folder) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (unlinkat(root, kFolder, AT_REMOVEDIR) == 0) {
            fsync(root);
            return;
        }
        if ((errno != ENOTEMPTY && errno != EEXIST) || !OnlyReleasingFilesLeft(folder)) return;
        usleep(10'000);
    }
}

}  // namespace

Staging::Staging(std::shared_ptr<const CopyRoot> root, Fd folder, QByteArray run, Fd lock)
    : root_(std::move(root)), folder_(std::move(folder)), run_(std::move(run)), lock_(std::move(lock)) {}

std::expected<std::unique_ptr<Staging>, Failure> Staging::Open(std::shared_ptr<const CopyRoot> root) {
    for (int attempt = 0;; ++attempt) {
        std::expected<Fd, int> folder = OpenFolder(*root);
        // Something else holds the name: only the user can clear it.
        if (!folder && folder.error() == ENOTDIR) return std::unexpected(Failure{FailKind::StagingNotFolder, ENOTDIR});
        if (!folder) return std::unexpected(TargetFailure(folder.error()));
        std::expected<Claim, int> claim = ClaimRun(folder->get());
        if (claim)
            return std::unique_ptr<Staging>(
                new Staging(std::move(root), std::move(*folder), std::move(claim->run), std::move(claim->lock)));
        if (claim.error() != ENOENT || attempt > 2) return std::unexpected(TargetFailure(claim.error()));
    }
}

Staging::~Staging() {
    for (const QByteArray& temp : temps_) unlinkat(folder_.get(), temp.constData(), 0);
    // Closed before its name goes: a FUSE driver keeps a file still open under a hidden name.
    lock_.Close();
    unlinkat(folder_.get(), LockOf(run_).constData(), 0);
    RemoveFolder(root_->fd(), folder_.get());
}

QByteArray Staging::NextTemp() {
    const std::lock_guard lock(mutex_);
    QByteArray temp = TempOf(run_, next_++);
    temps_.insert(temp);
    return temp;
}

void Staging::Gone(const QByteArray& temp) {
    const std::lock_guard lock(mutex_);
    temps_.erase(temp);
}

void Staging::Remove(const QByteArray& temp) {
    unlinkat(folder_.get(), temp.constData(), 0);
    Gone(temp);
}
