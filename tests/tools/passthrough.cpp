/*
 * Implements a FUSE passthrough onto a backing folder. Operations reach that folder through *at
 * calls relative to backingFd, or through the handle kept in fi->fh, and return the call's result
 * or -errno. Open and Create keep a file descriptor in fi->fh and OpenDir keeps a DIR pointer
 * there; the release calls close them. Each operation except the releases and Init first asks
 * Refused, so a tool's hook can fail it. Main must run first: it records the tool, takes the
 * backing path from the arguments, opens backingFd and hands the tool's operations to fuse_main.
 */
#include "passthrough.h"

#include <fcntl.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace passthrough {
namespace {

// Set once by Main and read by every path-based operation; it stays -1 until then.
int backingFd = -1;
char* backing = nullptr;
int (*refusal)() = nullptr;
const Tool* tool = nullptr;

// O_DIRECT on the mount is the kernel's business (it skips the mount's page cache); the backing
// folder is the stick's storage and is read and written as such.
int BackingFlags(int flags) { return (flags & ~O_DIRECT) | O_CLOEXEC; }

// Later Read, Write, Fsync and ReleaseFile calls on this file use the kept descriptor; a failed
// open returns -errno before fi is touched.
int Opened(int fd, fuse_file_info* fi) {
    if (fd < 0) return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

// The first plain argument is the backing folder; the rest (the mount point) go to FUSE.
int TakeArgument(void*, const char* arg, int key, fuse_args*) {
    // Only the first non-option argument becomes the backing folder, and returning 0 drops it, so
    // FUSE sees only the mount point.
    if (key == FUSE_OPT_KEY_NONOPT && !backing) {
        backing = strdup(arg);
        return 0;
    }
    // Returning 1 keeps the argument for FUSE. Keyed options from the tool's own specs go to
    // takeKey, where 0 discards the argument and -1 fails parsing.
    if (key == FUSE_OPT_KEY_NONOPT || key == FUSE_OPT_KEY_OPT || !tool->takeKey) return 1;
    return tool->takeKey(arg, key);
}

}  // namespace

#define IF_REFUSED_FAIL() \
    if (const int refused = Refused()) return refused

int BackingFd() { return backingFd; }

const char* BackingPath() { return backing; }

// "/" has nothing after the slash, so it maps to ".", the backing folder itself; "/mp3/a.mp3"
// becomes "mp3/a.mp3".
const char* Rel(const char* path) { return path[1] ? path + 1 : "."; }

int Result(int rc) { return rc < 0 ? -errno : rc; }

DIR* DirOf(fuse_file_info* fi) { return reinterpret_cast<DIR*>(uintptr_t(fi->fh)); }

void SetRefusal(int (*refusalNow)()) { refusal = refusalNow; }

int Refused() { return refusal ? refusal() : 0; }

int GetAttr(const char* path, struct stat* info, fuse_file_info* fi) {
    IF_REFUSED_FAIL();
    if (fi) return Result(fstat(int(fi->fh), info));
    return Result(fstatat(backingFd, Rel(path), info, AT_SYMLINK_NOFOLLOW));
}

int ReadLink(const char* path, char* buffer, size_t size) {
    IF_REFUSED_FAIL();
    // One byte is held back for the terminator, so a target that fills the buffer is cut to size -
    // 1 bytes.
    const ssize_t n = readlinkat(backingFd, Rel(path), buffer, size - 1);
    if (n < 0) return -errno;
    buffer[n] = '\0';
    return 0;
}

int MakeDir(const char* path, mode_t mode) {
    IF_REFUSED_FAIL();
    return Result(mkdirat(backingFd, Rel(path), mode));
}

int Unlink(const char* path) {
    IF_REFUSED_FAIL();
    return Result(unlinkat(backingFd, Rel(path), 0));
}

int RemoveDir(const char* path) {
    IF_REFUSED_FAIL();
    return Result(unlinkat(backingFd, Rel(path), AT_REMOVEDIR));
}

int Symlink(const char* target, const char* path) {
    IF_REFUSED_FAIL();
    return Result(symlinkat(target, backingFd, Rel(path)));
}

int Rename(const char* from, const char* to, unsigned int flags) {
    IF_REFUSED_FAIL();
    return Result(renameat2(backingFd, Rel(from), backingFd, Rel(to), flags));
}

int Link(const char* from, const char* to) {
    IF_REFUSED_FAIL();
    return Result(linkat(backingFd, Rel(from), backingFd, Rel(to), 0));
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info* fi) {
    IF_REFUSED_FAIL();
    if (fi) return Result(fchmod(int(fi->fh), mode));
    return Result(fchmodat(backingFd, Rel(path), mode, 0));
}

int ChangeOwner(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    IF_REFUSED_FAIL();
    if (fi) return Result(fchown(int(fi->fh), uid, gid));
    return Result(fchownat(backingFd, Rel(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
    IF_REFUSED_FAIL();
    if (fi) return Result(ftruncate(int(fi->fh), size));
    // Without fi, the file is opened only to truncate it; O_NOFOLLOW makes a symlink fail rather
    // than truncate its target.
    const int fd = openat(backingFd, Rel(path), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -errno;
    const int rc = Result(ftruncate(fd, size));
    close(fd);
    return rc;
}

int Open(const char* path, fuse_file_info* fi) {
    IF_REFUSED_FAIL();
    return Opened(openat(backingFd, Rel(path), BackingFlags(fi->flags)), fi);
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
    IF_REFUSED_FAIL();
    return Opened(openat(backingFd, Rel(path), BackingFlags(fi->flags) | O_CREAT, mode), fi);
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    IF_REFUSED_FAIL();
    return Result(int(pread(int(fi->fh), buffer, size, offset)));
}

int Write(const char*, const char* data, size_t size, off_t offset, fuse_file_info* fi) {
    IF_REFUSED_FAIL();
    return Result(int(pwrite(int(fi->fh), data, size, offset)));
}

int StatFs(const char*, struct statvfs* info) {
    IF_REFUSED_FAIL();
    return Result(fstatvfs(backingFd, info));
}

// Close errors of the backing file show up here, as they would on the device.
int Flush(const char*, fuse_file_info* fi) {
    IF_REFUSED_FAIL();
    // Closing a duplicate reports the backing file's close errors while fi->fh stays open for
    // ReleaseFile.
    return Result(close(dup(int(fi->fh))));
}

int ReleaseFile(const char*, fuse_file_info* fi) {
    // Not subject to refusal, so the descriptor is closed even while the stick answers nothing.
    close(int(fi->fh));
    return 0;
}

int Fsync(const char*, int dataOnly, fuse_file_info* fi) {
    IF_REFUSED_FAIL();
    const int fd = int(fi->fh);
    return Result(dataOnly ? fdatasync(fd) : fsync(fd));
}

int OpenDir(const char* path, fuse_file_info* fi) {
    IF_REFUSED_FAIL();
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

int ReadDir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* fi, fuse_readdir_flags) {
    IF_REFUSED_FAIL();
    DIR* dir = DirOf(fi);
    // Each call restarts the listing and ignores the offset, filling entries in one pass with
    // offset 0 until fill reports the buffer full.
    rewinddir(dir);
    // readdir returns null both at the end and on error, and only an error sets errno, so a clean
    // end returns 0.
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        struct stat info = {};
        info.st_ino = entry->d_ino;
        // Only the inode and the file type are passed on; DTTOIF turns d_type into st_mode's type
        // bits.
        info.st_mode = mode_t(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &info, 0, fuse_fill_dir_flags(0))) break;
    }
    return -errno;
}

int ReleaseDir(const char*, fuse_file_info* fi) {
    closedir(DirOf(fi));
    return 0;
}

int FsyncDir(const char*, int, fuse_file_info* fi) {
    IF_REFUSED_FAIL();
    // Syncs through the descriptor under the DIR that OpenDir kept.
    return Result(fsync(dirfd(DirOf(fi))));
}

int SetTimes(const char* path, const timespec times[2], fuse_file_info* fi) {
    IF_REFUSED_FAIL();
    if (fi) return Result(futimens(int(fi->fh), times));
    return Result(utimensat(backingFd, Rel(path), times, AT_SYMLINK_NOFOLLOW));
}

void* Init(fuse_conn_info*, fuse_config* config) {
    // The backing folder may change beneath the mount (tests lay files out there): no caching of
    // names and attributes.
    config->use_ino = 1;
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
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
    return ops;
}

int Main(int argc, char** argv, const Tool& stick) {
    tool = &stick;
    fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, stick.settings, stick.specs, TakeArgument) != 0 || !backing) {
        fprintf(stderr, "usage: %s %s BACKING MOUNTPOINT [-f]\n", argv[0], stick.usage);
        return 2;
    }
    backingFd = open(backing, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (backingFd < 0) {
        perror(backing);
        return 1;
    }
    // start runs after backingFd is open, so it can use the backing folder; a nonzero result
    // becomes the exit status and nothing is mounted.
    if (stick.start)
        if (const int rc = stick.start()) return rc;
    // With fsname and subtype set to the tool's name, the mount shows as type fuse.NAME.
    const std::string name = std::string("-ofsname=") + stick.name + ",subtype=" + stick.name;
    fuse_opt_add_arg(&args, name.c_str());
    // The tool's own operations table is used, so its overrides take effect; fuse_main serves
    // until the mount goes.
    const int rc = fuse_main(args.argc, args.argv, &stick.operations, nullptr);
    fuse_opt_free_args(&args);
    return rc;
}

}  // namespace passthrough
