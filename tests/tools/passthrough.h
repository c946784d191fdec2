#pragma once
// What the FUSE stick tools share: a file system that mirrors a backing folder at a mount point.
// Every call works on the backing folder through an open descriptor (the *at calls), so nothing
// outside it is reached. A tool takes these operations as they are, or builds its own on them
// (journal, slot order, ...), and hands its options and operations to Main.
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

namespace passthrough {

// The backing folder, once Main has opened it.
int BackingFd();
const char* BackingPath();
// A path as FUSE gives it ("/mp3/a.mp3", "/") relative to the backing folder.
const char* Rel(const char* path);
// A system call's result as FUSE wants it: the value, or -errno when it failed.
int Result(int rc);
// The listing an opened folder's fh holds.
DIR* DirOf(fuse_file_info* fi);

// While it returns nonzero (a -errno), every operation below but the releases fails with it:
// a stick pulled out answers nothing. Set by a tool; none by default.
void SetRefusal(int (*refusal)());
int Refused();

int GetAttr(const char* path, struct stat* info, fuse_file_info* fi);
int ReadLink(const char* path, char* buffer, size_t size);
int MakeDir(const char* path, mode_t mode);
int Unlink(const char* path);
int RemoveDir(const char* path);
int Symlink(const char* target, const char* path);
int Rename(const char* from, const char* to, unsigned int flags);
int Link(const char* from, const char* to);
int ChangeMode(const char* path, mode_t mode, fuse_file_info* fi);
int ChangeOwner(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi);
int Truncate(const char* path, off_t size, fuse_file_info* fi);
int Open(const char* path, fuse_file_info* fi);
int Create(const char* path, mode_t mode, fuse_file_info* fi);
int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* fi);
int Write(const char* path, const char* data, size_t size, off_t offset, fuse_file_info* fi);
int StatFs(const char* path, struct statvfs* info);
int Flush(const char* path, fuse_file_info* fi);
int ReleaseFile(const char* path, fuse_file_info* fi);
int Fsync(const char* path, int dataOnly, fuse_file_info* fi);
int OpenDir(const char* path, fuse_file_info* fi);
int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* fi, fuse_readdir_flags);
int ReleaseDir(const char* path, fuse_file_info* fi);
int FsyncDir(const char* path, int dataOnly, fuse_file_info* fi);
int SetTimes(const char* path, const timespec times[2], fuse_file_info* fi);
void* Init(fuse_conn_info* connection, fuse_config* config);

// All of the above, each in its place.
fuse_operations Operations();

// What makes a tool what it is.
struct Tool {
    const char* name;       // the mount's fsname and subtype: its type is "fuse.NAME"
    const char* usage;      // the tool's own options, for the usage line
    const fuse_opt* specs;  // its own options, parsed into settings
    void* settings;
    fuse_operations operations;
    // An option its specs give a key to (FUSE_OPT_KEY): 0 when taken, -1 when wrong.
    int (*takeKey)(const char* arg, int key) = nullptr;
    // Once the backing folder is open: 0 to mount, else the exit status.
    int (*start)() = nullptr;
};

// Parses the arguments ([options] BACKING MOUNTPOINT [FUSE options]), opens the backing folder
// and serves the mount until it goes. Runs in the foreground when given -f.
int Main(int argc, char** argv, const Tool& tool);

}  // namespace passthrough
