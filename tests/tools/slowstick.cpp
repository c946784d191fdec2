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
// The pass-through itself, the arguments and the main loop are the stick tools' (passthrough.h).
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <string>

#include "counterfeit.h"
#include "passthrough.h"
#include "stickjournal.h"
#include "wrongreads.h"

namespace {

using passthrough::BackingFd;
using passthrough::Rel;
using passthrough::Result;

struct Options {
    unsigned long rate = 0;
    unsigned long readRate = 0;
    unsigned long capacity = 0;
    unsigned long realCapacity = 0;
    unsigned long maxFileSize = 0;
    int noRenameFlags = 0;
    int keepCache = 0;
    char* journal = nullptr;
    char* hold = nullptr;
    char* holdRelease = nullptr;
};

Options options;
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
    if (fstatat(BackingFd(), rel, &info, AT_SYMLINK_NOFOLLOW) != 0) return 0;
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

int MakeDir(const char* path, mode_t mode) {
    IF_PULLED_FAIL();
    const int rc = passthrough::MakeDir(path, mode);
    Note("mkdir", path, rc);
    return rc;
}

int Unlink(const char* path) {
    IF_PULLED_FAIL();
    const int64_t freed = BytesFreedBy(Rel(path));
    const int rc = passthrough::Unlink(path);
    Note("unlink", path, rc);
    if (rc == 0) Release(freed);
    return rc;
}

int RemoveDir(const char* path) {
    IF_PULLED_FAIL();
    const int rc = passthrough::RemoveDir(path);
    Note("rmdir", path, rc);
    return rc;
}

int Rename(const char* from, const char* to, unsigned int flags) {
    IF_PULLED_FAIL();
    if (flags && options.noRenameFlags) return -EINVAL;
    const int64_t freed = (flags & RENAME_EXCHANGE) ? 0 : BytesFreedBy(Rel(to));
    const int rc = passthrough::Rename(from, to, flags);
    Note("rename", from, rc, to);
    if (rc == 0) Release(freed);
    return rc;
}

int Link(const char* from, const char* to) {
    IF_PULLED_FAIL();
    const int rc = passthrough::Link(from, to);
    Note("link", from, rc, to);
    return rc;
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    if (options.maxFileSize && uint64_t(size) > options.maxFileSize) return -EFBIG;
    const int fd = fi ? int(fi->fh) : openat(BackingFd(), Rel(path), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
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
    if (const int rc = passthrough::Open(path, fi)) return rc;
    Release(freed);
    if (fi->flags & O_TRUNC) Forget(InodeOf(int(fi->fh)));
    return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    const int rc = passthrough::Create(path, mode, fi);
    Note("create", path, rc);
    if (rc == 0) Forget(InodeOf(int(fi->fh)));  // a new file may have the inode of one removed before
    return rc;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    const int rc = passthrough::Read(path, buffer, size, offset, fi);
    if (rc > 0) {
        ReadBack(InodeOf(int(fi->fh)), offset, buffer, size_t(rc));
        SpoilRead(path, offset, buffer, size_t(rc));
        Throttle(size_t(rc), options.readRate);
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

int StatFs(const char* path, struct statvfs* info) {
    IF_PULLED_FAIL();
    if (const int rc = passthrough::StatFs(path, info)) return rc;
    if (options.capacity) {
        std::lock_guard<std::mutex> hold(spaceLock);
        const int64_t block = 4096;
        info->f_bsize = info->f_frsize = block;
        info->f_blocks = options.capacity / block;
        info->f_bfree = info->f_bavail = std::max<int64_t>(0, int64_t(options.capacity) - usedBytes) / block;
    }
    return 0;
}

int Flush(const char* path, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    const int rc = passthrough::Flush(path, fi);
    Note("flush", path, rc);
    return rc;
}

int ReleaseFile(const char* path, fuse_file_info* fi) {
    passthrough::ReleaseFile(path, fi);
    Note("release", path, 0);
    return 0;
}

int Fsync(const char* path, int dataOnly, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    const int rc = passthrough::Fsync(path, dataOnly, fi);
    Note(dataOnly ? "fdatasync" : "fsync", path, rc);
    return rc;
}

int FsyncDir(const char* path, int dataOnly, fuse_file_info* fi) {
    IF_PULLED_FAIL();
    const int rc = passthrough::FsyncDir(path, dataOnly, fi);
    Note("fsyncdir", path, rc);
    return rc;
}

int Flock(const char*, fuse_file_info* fi, int operation) {
    IF_PULLED_FAIL();
    return Result(flock(int(fi->fh), operation));
}

void* Init(fuse_conn_info* connection, fuse_config* config) {
    passthrough::Init(connection, config);
    if (options.keepCache) {
        // File data stays in the page cache through opens and our own writes' new times, as on
        // a stick the kernel drives: only a dropped cache (or O_DIRECT) reads the stick again.
        config->kernel_cache = 1;
        connection->want &= ~FUSE_CAP_AUTO_INVAL_DATA;
    }
    return nullptr;
}

// The pass-through's operations, with those that are slow, journalled, counted against the
// capacity, read wrong or laid on a counterfeit device in their place.
fuse_operations Operations() {
    fuse_operations ops = passthrough::Operations();
    ops.mkdir = MakeDir;
    ops.unlink = Unlink;
    ops.rmdir = RemoveDir;
    ops.rename = Rename;
    ops.link = Link;
    ops.truncate = Truncate;
    ops.open = Open;
    ops.read = Read;
    ops.write = Write;
    ops.statfs = StatFs;
    ops.flush = Flush;
    ops.release = ReleaseFile;
    ops.fsync = Fsync;
    ops.fsyncdir = FsyncDir;
    ops.init = Init;
    ops.create = Create;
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

int TakeWrong(const char* arg, int key) {
    if (key == kKeyWrong) return AddWrongReads(arg + strlen("--wrong=")) ? 0 : -1;
    return 1;
}

void OnPulled(int) { pulled = 1; }

int Start() {
    if (options.journal && !OpenJournal(options.journal)) {
        perror(options.journal);
        return 1;
    }
    if (!SetRealCapacity(options.realCapacity)) {
        fprintf(stderr, "cannot hold a device of %lu bytes\n", options.realCapacity);
        return 1;
    }
    if (options.capacity) nftw(passthrough::BackingPath(), SumSize, 16, FTW_PHYS | FTW_MOUNT);
    passthrough::SetRefusal([] { return pulled ? -EIO : 0; });
    struct sigaction onPull = {};
    onPull.sa_handler = OnPulled;
    onPull.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &onPull, nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const passthrough::Tool stick = {
        .name = "slowstick",
        .usage =
            "[--rate=N] [--read-rate=N] [--capacity=N] [--real-capacity=N] [--max-file-size=N]\n"
            "       [--no-rename-flags] [--keep-cache] [--journal=FILE] [--wrong=FROM:BYTES:GLOB ...]",
        .specs = optionSpecs,
        .settings = &options,
        .operations = Operations(),
        .takeKey = TakeWrong,
        .start = Start,
    };
    return passthrough::Main(argc, argv, stick);
}
