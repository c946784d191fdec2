// slowstick: a FUSE pass-through that mirrors a backing folder at a mount point and writes no
// faster than a set rate, to stand for a slow USB stick in tests and benchmarks; on request it
// keeps a journal of what reached it, reads some files wrong, or holds less than it claims.
//
//   slowstick [--rate=BYTES_PER_S] [--read-rate=BYTES_PER_S] [--capacity=BYTES]
//             [--real-capacity=BYTES] [--max-file-size=BYTES] [--no-rename-flags]
//             [--journal=FILE] [--wrong=FROM:BYTES:GLOB ...] BACKING MOUNTPOINT [FUSE options]
//
// --rate      bytes per second over all writes through this mount (0: no cap). One virtual clock
//             shared by every thread, so parallel writes share the rate as on one device.
// --read-rate bytes per second over all reads that reach this mount (0: no cap), on the same
//             clock as the writes: the stick reads or writes, never both at once.
// --real-capacity  a counterfeit stick: it holds only this many bytes, laid out in the order
//             written and going round, so later writes land on earlier data (counterfeit.h).
// --journal   appends a line to FILE for each request that writes, reads, flushes, renames or
//             removes (stickjournal.h).
// --wrong     reads of the files GLOB names return wrong bytes from offset FROM, BYTES of them
//             (-1: to the end); may be given more than once (wrongreads.h).
// --keep-cache  file data read or written stays in the kernel's page cache until dropped, as
//             on a stick the kernel drives itself; without it each read reaches the stick.
// --capacity  the stick's size: statfs reports it, and a write or truncate that would make the
//             files' total size exceed it fails with ENOSPC (a write that fits in part is short).
// --max-file-size  no file grows past this size, as Linux's vfat driver keeps FAT32 files to
//             4 GiB - 1: a write starting there fails with EFBIG, one crossing it is short, and
//             truncate past it fails with EFBIG.
// --no-rename-flags  rename with any flag (RENAME_NOREPLACE, ...) answers EINVAL, as some FUSE
//             file systems do, so callers' fallbacks can be tested.
// --hold=GLOB --hold-release=FILE  the first open of a file GLOB names (matched as --wrong
//             matches) waits, once FILE.held is made, until FILE exists: a test can then change
//             the stick's files as another program would, at that very point of a copy.
// SIGUSR1     the stick is pulled: every later operation fails with EIO.
//
// Runs in the foreground when given -f; every operation works on the backing folder through an
// open descriptor (the *at calls), so nothing outside it is reached.
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <fuse.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <string>

#include "counterfeit.h"
#include "stickjournal.h"
#include "wrongreads.h"

namespace {

struct Options {
    unsigned long rate = 0;
    unsigned long readRate = 0;
    unsigned long capacity = 0;
    unsigned long realCapacity = 0;
    unsigned long maxFileSize = 0;
    int noRenameFlags = 0;
    int keepCache = 0;
    char* journal = nullptr;
    char* backing = nullptr;
    char* hold = nullptr;
    char* holdRelease = nullptr;
};

Options options;
int backingFd = -1;
volatile sig_atomic_t pulled = 0;

// The rate cap: the time the device is busy until, in CLOCK_MONOTONIC nanoseconds. Up to
// kCatchUpNs of idle time counts as credit, so that the gaps between requests (their own
// overhead, a few per cent with small writes) do not lower the rate below the cap.
std::mutex rateLock;
int64_t busyUntil = 0;
constexpr int64_t kCatchUpNs = 100'000'000;

// The capacity cap: the total size of the files below the backing folder.
std::mutex spaceLock;
int64_t usedBytes = 0;

const char* Rel(const char* path) { return path[1] ? path + 1 : "."; }

int Result(int rc) { return rc < 0 ? -errno : rc; }

int64_t NowNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Books the time these bytes take at the rate after what is already booked, then waits for it.
void Throttle(size_t bytes, unsigned long rate) {
    if (rate == 0 || bytes == 0) return;
    const int64_t cost = int64_t(bytes) * 1000000000 / int64_t(rate);
    int64_t until;
    {
        std::lock_guard<std::mutex> hold(rateLock);
        busyUntil = std::max(busyUntil, NowNs() - kCatchUpNs) + cost;
        until = busyUntil;
    }
    const timespec wake = {time_t(until / 1000000000), long(until % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {}
}

// Size of a regular file that goes away with this name (its last link), else 0.
int64_t BytesFreedBy(const char* rel) {
    struct stat info;
    if (fstatat(backingFd, rel, &info, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    return S_ISREG(info.st_mode) && info.st_nlink == 1 ? info.st_size : 0;
}

void Release(int64_t bytes) {
    if (options.capacity == 0 || bytes == 0) return;
    std::lock_guard<std::mutex> hold(spaceLock);
    usedBytes = std::max<int64_t>(0, usedBytes - bytes);
}

// The backing file's inode, which stays the same through renames: where a counterfeit stick
// keeps the file's layout. An honest stick needs none, and spares the fstat of each request.
ino_t InodeOf(int fd) {
    if (!Counterfeit()) return 0;
    struct stat info;
    return fstat(fd, &info) == 0 ? info.st_ino : 0;
}

int SumSize(const char*, const struct stat* info, int type, struct FTW*) {
    if (type == FTW_F && S_ISREG(info->st_mode)) usedBytes += info->st_size;
    return 0;
}

#define IF_PULLED_FAIL() \
    if (pulled) return -EIO

int GetAttr(const char* path, struct stat* info, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    if (fi) return Result(fstat(int(fi->fh), info));
    return Result(fstatat(backingFd, Rel(path), info, AT_SYMLINK_NOFOLLOW));
}

int ReadLink(const char* path, char* buffer, size_t size) {
    IF_PULLED_FAIL();
    const ssize_t n = readlinkat(backingFd, Rel(path), buffer, size - 1);
    if (n < 0) return -errno;
    buffer[n] = '\0';
    return 0;
}

int MakeDir(const char* path, mode_t mode) {
    IF_PULLED_FAIL();
    const int rc = Result(mkdirat(backingFd, Rel(path), mode));
    Note("mkdir", path, rc);
    return rc;
}

int Unlink(const char* path) {
    IF_PULLED_FAIL();
    const int64_t freed = BytesFreedBy(Rel(path));
    const int rc = Result(unlinkat(backingFd, Rel(path), 0));
    Note("unlink", path, rc);
    if (rc == 0) Release(freed);
    return rc;
}

int RemoveDir(const char* path) {
    IF_PULLED_FAIL();
    const int rc = Result(unlinkat(backingFd, Rel(path), AT_REMOVEDIR));
    Note("rmdir", path, rc);
    return rc;
}

int Symlink(const char* target, const char* path) {
    IF_PULLED_FAIL();
    return Result(symlinkat(target, backingFd, Rel(path)));
}

int Rename(const char* from, const char* to, unsigned int flags) {
    IF_PULLED_FAIL();
    if (flags && options.noRenameFlags) return -EINVAL;
    const int64_t freed = (flags & RENAME_EXCHANGE) ? 0 : BytesFreedBy(Rel(to));
    const int rc = Result(renameat2(backingFd, Rel(from), backingFd, Rel(to), flags));
    Note("rename", from, rc, to);
    if (rc == 0) Release(freed);
    return rc;
}

int Link(const char* from, const char* to) {
    IF_PULLED_FAIL();
    const int rc = Result(linkat(backingFd, Rel(from), backingFd, Rel(to), 0));
    Note("link", from, rc, to);
    return rc;
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    if (fi) return Result(fchmod(int(fi->fh), mode));
    return Result(fchmodat(backingFd, Rel(path), mode, 0));
}

int ChangeOwner(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    if (fi) return Result(fchown(int(fi->fh), uid, gid));
    return Result(fchownat(backingFd, Rel(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    if (options.maxFileSize && uint64_t(size) > options.maxFileSize) return -EFBIG;
    const int fd = fi ? int(fi->fh) : openat(backingFd, Rel(path), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -errno;
    std::unique_lock<std::mutex> hold(spaceLock, std::defer_lock);
    if (options.capacity) hold.lock();
    struct stat info;
    int rc = fstat(fd, &info);
    const int64_t growth = rc == 0 ? int64_t(size) - info.st_size : 0;
    if (rc == 0 && options.capacity && usedBytes + growth > int64_t(options.capacity)) {
        errno = ENOSPC;
        rc = -1;
    }
    if (rc == 0) rc = ftruncate(fd, size);
    if (rc == 0 && options.capacity) usedBytes = std::max<int64_t>(0, usedBytes + growth);
    const int err = errno;
    if (rc == 0) Cut(info.st_ino, size);
    if (!fi) close(fd);
    Note("truncate", path, rc == 0 ? 0 : -err, nullptr, size);
    return rc == 0 ? 0 : -err;
}

// O_DIRECT on the mount is the kernel's business (it skips the mount's page cache); the backing
// folder is the stick's storage and is read and written as such.
int BackingFlags(int flags) { return (flags & ~O_DIRECT) | O_CLOEXEC; }

// The first open the hold names waits for the test to let it go. Polled: the server has no
// other way to hear of the file, and the test waits on the marker, not on time.
std::atomic<bool> holdDone = false;
void HoldIfNamed(const char* path) {
    if (!options.hold || !options.holdRelease || !MatchesGlob(options.hold, path) || holdDone.exchange(true)) return;
    const std::string marker = std::string(options.holdRelease) + ".held";
    close(open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    while (access(options.holdRelease, F_OK) != 0 && !pulled) usleep(5000);
}

int Open(const char* path, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    HoldIfNamed(path);
    const int64_t freed = (fi->flags & O_TRUNC) ? BytesFreedBy(Rel(path)) : 0;
    const int fd = openat(backingFd, Rel(path), BackingFlags(fi->flags));
    if (fd < 0) return -errno;
    Release(freed);
    if (fi->flags & O_TRUNC) Forget(InodeOf(fd));
    fi->fh = uint64_t(fd);
    return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    const int fd = openat(backingFd, Rel(path), BackingFlags(fi->flags) | O_CREAT, mode);
    Note("create", path, fd < 0 ? -errno : 0);
    if (fd < 0) return -errno;
    Forget(InodeOf(fd));  // a new file may have the inode of one removed before
    fi->fh = uint64_t(fd);
    return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    const int fd = int(fi->fh);
    const ssize_t n = pread(fd, buffer, size, offset);
    const int rc = n < 0 ? -errno : int(n);
    if (n > 0) {
        ReadBack(InodeOf(fd), offset, buffer, size_t(n));
        SpoilRead(path, offset, buffer, size_t(n));
        Throttle(size_t(n), options.readRate);
    }
    Note("read", path, rc, nullptr, offset, int64_t(size));
    return rc;
}

// Writes what fits within the capacity: all of it, a part (a short write), or ENOSPC.
ssize_t WriteWithinCapacity(int fd, const char* data, size_t size, off_t offset) {
    std::lock_guard<std::mutex> hold(spaceLock);
    struct stat info;
    if (fstat(fd, &info) != 0) return -1;
    const int64_t end = int64_t(offset) + int64_t(size);
    const int64_t growth = std::max<int64_t>(0, end - info.st_size);
    const int64_t room = int64_t(options.capacity) - usedBytes;
    if (growth > room) {
        const int64_t fits = info.st_size + std::max<int64_t>(0, room) - int64_t(offset);
        if (fits <= 0) {
            errno = ENOSPC;
            return -1;
        }
        size = size_t(fits);
    }
    const ssize_t n = pwrite(fd, data, size, offset);
    if (n > 0) usedBytes += std::max<int64_t>(0, int64_t(offset) + n - info.st_size);
    return n;
}

int WriteAt(const char* data, size_t size, off_t offset, fuse_file_info* fi) {
    if (options.maxFileSize) {
        if (uint64_t(offset) >= options.maxFileSize) return -EFBIG;
        size = std::min<uint64_t>(size, options.maxFileSize - uint64_t(offset));
    }
    const int fd = int(fi->fh);
    const ssize_t n = options.capacity ? WriteWithinCapacity(fd, data, size, offset) : pwrite(fd, data, size, offset);
    if (n < 0) return -errno;
    LayDown(InodeOf(fd), offset, data, size_t(n));
    Throttle(size_t(n), options.rate);
    return int(n);
}

int Write(const char* path, const char* data, size_t size, off_t offset, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    const int rc = WriteAt(data, size, offset, fi);
    Note("write", path, rc, nullptr, offset, int64_t(size));
    return rc;
}

int StatFs(const char*, struct statvfs* info) {
    IF_PULLED_FAIL();
    if (fstatvfs(backingFd, info) != 0) return -errno;
    if (options.capacity) {
        std::lock_guard<std::mutex> hold(spaceLock);
        const int64_t block = 4096;
        info->f_bsize = info->f_frsize = block;
        info->f_blocks = options.capacity / block;
        info->f_bfree = info->f_bavail = std::max<int64_t>(0, int64_t(options.capacity) - usedBytes) / block;
    }
    return 0;
}

// Close errors of the backing file show up here, as they would on the device.
int Flush(const char* path, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    const int rc = Result(close(dup(int(fi->fh))));
    Note("flush", path, rc);
    return rc;
}

int ReleaseFile(const char* path, fuse_file_info* fi) {
    close(int(fi->fh));
    Note("release", path, 0);
    return 0;
}

int Fsync(const char* path, int dataOnly, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    const int fd = int(fi->fh);
    const int rc = Result(dataOnly ? fdatasync(fd) : fsync(fd));
    Note(dataOnly ? "fdatasync" : "fsync", path, rc);
    return rc;
}

int OpenDir(const char* path, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    const int fd = openat(backingFd, Rel(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        const int err = errno;
        close(fd);
        return -err;
    }
    fi->fh = uint64_t(uintptr_t(dir));
    return 0;
}

DIR* DirOf(fuse_file_info* fi) { return reinterpret_cast<DIR*>(uintptr_t(fi->fh)); }

int ReadDir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* fi, fuse_readdir_flags) {
    IF_PULLED_FAIL();
    DIR* dir = DirOf(fi);
    rewinddir(dir);
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        struct stat info = {};
        info.st_ino = entry->d_ino;
        info.st_mode = mode_t(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &info, 0, fuse_fill_dir_flags(0))) break;
    }
    return -errno;
}

int ReleaseDir(const char*, fuse_file_info* fi) {
    closedir(DirOf(fi));
    return 0;
}

int FsyncDir(const char* path, int, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    const int rc = Result(fsync(dirfd(DirOf(fi))));
    Note("fsyncdir", path, rc);
    return rc;
}

int Flock(const char*, fuse_file_info* fi, int operation) {
    IF_PULLED_FAIL();
    return Result(flock(int(fi->fh), operation));
}

int SetTimes(const char* path, const timespec times[2], fuse_file_info* fi) {
    IF_PULLED_FAIL();
    if (fi) return Result(futimens(int(fi->fh), times));
    return Result(utimensat(backingFd, Rel(path), times, AT_SYMLINK_NOFOLLOW));
}

void* Init(fuse_conn_info* connection, fuse_config* config) {
    // The backing folder may change beneath the mount (tests lay files out there): no caching of
    // names and attributes.
    config->use_ino = 1;
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    if (options.keepCache) {
        // File data stays in the page cache through opens and our own writes' new times, as on
        // a stick the kernel drives: only a dropped cache (or O_DIRECT) reads the stick again.
        config->kernel_cache = 1;
        connection->want &= ~FUSE_CAP_AUTO_INVAL_DATA;
    }
    // An open file that is removed goes at once, never into a ".fuse_hidden" file.
    config->hard_remove = 1;
    return nullptr;
}

fuse_operations Operations() {
    fuse_operations ops = {};
    ops.getattr = GetAttr;
    ops.readlink = ReadLink;
    ops.mkdir = MakeDir;
    ops.unlink = Unlink;
    ops.rmdir = RemoveDir;
    ops.symlink = Symlink;
    ops.rename = Rename;
    ops.link = Link;
    ops.chmod = ChangeMode;
    ops.chown = ChangeOwner;
    ops.truncate = Truncate;
    ops.open = Open;
    ops.read = Read;
    ops.write = Write;
    ops.statfs = StatFs;
    ops.flush = Flush;
    ops.release = ReleaseFile;
    ops.fsync = Fsync;
    ops.opendir = OpenDir;
    ops.readdir = ReadDir;
    ops.releasedir = ReleaseDir;
    ops.fsyncdir = FsyncDir;
    ops.init = Init;
    ops.create = Create;
    ops.utimens = SetTimes;
    ops.flock = Flock;
    return ops;
}

enum { kKeyWrong = 1 };

const fuse_opt optionSpecs[] = {
    {"--rate=%lu", offsetof(Options, rate), 0},
    {"--read-rate=%lu", offsetof(Options, readRate), 0},
    {"--capacity=%lu", offsetof(Options, capacity), 0},
    {"--real-capacity=%lu", offsetof(Options, realCapacity), 0},
    {"--max-file-size=%lu", offsetof(Options, maxFileSize), 0},
    {"--no-rename-flags", offsetof(Options, noRenameFlags), 1},
    {"--keep-cache", offsetof(Options, keepCache), 1},
    {"--journal=%s", offsetof(Options, journal), 0},
    {"--hold=%s", offsetof(Options, hold), 0},
    {"--hold-release=%s", offsetof(Options, holdRelease), 0},
    FUSE_OPT_KEY("--wrong=", kKeyWrong),
    FUSE_OPT_END,
};

// The first plain argument is the backing folder; the rest (the mount point) go to FUSE.
int TakeArgument(void*, const char* arg, int key, fuse_args*) {
    if (key == kKeyWrong) return AddWrongReads(arg + strlen("--wrong=")) ? 0 : -1;
    if (key == FUSE_OPT_KEY_NONOPT && !options.backing) {
        options.backing = strdup(arg);
        return 0;
    }
    return 1;
}

void OnPulled(int) { pulled = 1; }

}  // namespace

int main(int argc, char** argv) {
    fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &options, optionSpecs, TakeArgument) != 0 || !options.backing) {
        fprintf(stderr,
                "usage: %s [--rate=N] [--read-rate=N] [--capacity=N] [--real-capacity=N] [--max-file-size=N]\n"
                "       [--no-rename-flags] [--keep-cache] [--journal=FILE] [--wrong=FROM:BYTES:GLOB ...] BACKING "
                "MOUNTPOINT [-f]\n",
                argv[0]);
        return 2;
    }
    if (options.journal && !OpenJournal(options.journal)) {
        perror(options.journal);
        return 1;
    }
    if (!SetRealCapacity(options.realCapacity)) {
        fprintf(stderr, "cannot hold a device of %lu bytes\n", options.realCapacity);
        return 1;
    }
    backingFd = open(options.backing, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (backingFd < 0) {
        perror(options.backing);
        return 1;
    }
    if (options.capacity) nftw(options.backing, SumSize, 16, FTW_PHYS | FTW_MOUNT);
    struct sigaction onPull = {};
    onPull.sa_handler = OnPulled;
    onPull.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &onPull, nullptr);
    fuse_opt_add_arg(&args, "-ofsname=slowstick,subtype=slowstick");
    const fuse_operations ops = Operations();
    const int rc = fuse_main(args.argc, args.argv, &ops, nullptr);
    fuse_opt_free_args(&args);
    return rc;
}
