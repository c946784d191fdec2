// vfatstick: a FUSE pass-through that mirrors a backing folder at a mount point and lists each
// folder's entries in the order Linux's vfat driver would hold them in the folder's slots, so
// that tests see a stick's files in the order a car stereo plays them.
//
//   vfatstick [--no-rename-flags] [--no-link] [--journal=FILE] BACKING MOUNTPOINT [FUSE options]
//
// The slot model (fs/fat/dir.c fat_add_entries, fs/fat/namei_vfat.c vfat_rename):
// - a folder is a table of 32-byte slots; an entry takes a run of consecutive slots: one for a
//   name that is a valid all-uppercase 8.3 name, else one per 13 UTF-16 units of the name plus
//   one (the long-name slots and the short entry);
// - a new entry takes the first run of free slots long enough, counted from the folder's start;
//   the slots of a removed entry are free again; past the last slot everything is free;
// - a rename to a name not there yet first adds the new entry (in the target folder), then frees
//   the old one; a rename onto an existing name keeps that name's slots;
// - readdir lists the entries in slot order, after "." and "..".
// A folder's table is made when the folder is first touched, from the backing folder's names in
// byte order; names that appear in or leave the backing folder behind the mount's back are added
// or freed when the folder is next listed.
//
// --no-rename-flags  rename with any flag (RENAME_NOREPLACE, ...) answers EINVAL, as fusefat
//                    and exfat-fuse do.
// --no-link          link answers EPERM, as fusefat and exfat-fuse do.
// --journal=FILE     one line per operation that changes a folder or flushes, in the order they
//                    were done: "create P", "mknod P", "mkdir P", "symlink P", "link P Q",
//                    "unlink P", "rmdir P", "rename P Q", "fsync P", "fsyncdir P", and the calls
//                    refused by the two options above, "refused-rename P Q", "refused-link P Q"
//                    (paths from the mount's root, "/" for the root itself).
// fsync and fsync of a folder are journaled and answered at once, not passed on to the backing
// folder. Locks are left to the kernel: flock and POSIX locks hold between users of the mount.
// Runs in the foreground when given -f; every operation works on the backing folder through an
// open descriptor (the *at calls), so nothing outside it is reached.
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

struct Options {
    int noRenameFlags = 0;
    int noLink = 0;
    char* journal = nullptr;
    char* backing = nullptr;
};

Options options;
int backingFd = -1;
FILE* journal = nullptr;

const char* Rel(const char* path) { return path[1] ? path + 1 : "."; }

int Result(int rc) { return rc < 0 ? -errno : rc; }

// ---- The slot model ----

constexpr char kContinued[] = "\x01";  // a slot an entry takes after its first one

struct Table {
    std::vector<std::string> slots;  // the entry's name in its first slot, kContinued after, "" free
    std::map<std::string, std::pair<size_t, size_t>> entries;  // name -> first slot, slot count
};

std::mutex modelLock;                 // guards the tables and keeps each change with its table's
std::map<std::string, Table> tables;  // by folder path: "/", "/mp3", ...

bool IsShortNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("$%'-_@~`!(){}^#&", c) != nullptr;
}

// A name FAT stores in its short entry alone: BASE[.EXT], 1-8 and 0-3 such characters.
bool IsUpperShortName(const std::string& name) {
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
    if (dot != std::string::npos && ext.empty()) return false;
    return std::all_of(base.begin(), base.end(), IsShortNameChar) &&
           std::all_of(ext.begin(), ext.end(), IsShortNameChar);
}

// UTF-16 units of a UTF-8 name; a byte that starts no valid sequence counts as one.
size_t Utf16Units(const std::string& name) {
    size_t units = 0;
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        units += length == 4 ? 2 : 1;
        i += std::min(length, name.size() - i);
    }
    return units;
}

size_t SlotsFor(const std::string& name) {
    if (IsUpperShortName(name)) return 1;
    return (Utf16Units(name) + 12) / 13 + 1;
}

void Add(Table& table, const std::string& name) {
    if (table.entries.count(name)) return;
    const size_t need = SlotsFor(name);
    size_t start = 0;
    for (size_t run = 0; start + run < table.slots.size() && run < need;) {
        if (table.slots[start + run].empty()) {
            ++run;
        } else {
            start += run + 1;
            run = 0;
        }
    }
    if (table.slots.size() < start + need) table.slots.resize(start + need);
    table.slots[start] = name;
    for (size_t i = 1; i < need; ++i) table.slots[start + i] = kContinued;
    table.entries[name] = {start, need};
}

void Remove(Table& table, const std::string& name) {
    const auto found = table.entries.find(name);
    if (found == table.entries.end()) return;
    for (size_t i = 0; i < found->second.second; ++i) table.slots[found->second.first + i].clear();
    table.entries.erase(found);
}

std::set<std::string> BackingNames(const std::string& folder) {
    std::set<std::string> names;
    const int fd = openat(backingFd, Rel(folder.c_str()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        if (fd >= 0) close(fd);
        return names;
    }
    while (const dirent* entry = readdir(dir))
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.insert(entry->d_name);
    closedir(dir);
    return names;
}

Table& TableOf(const std::string& folder) {
    auto found = tables.find(folder);
    if (found != tables.end()) return found->second;
    Table& table = tables[folder];
    for (const std::string& name : BackingNames(folder)) Add(table, name);
    return table;
}

// Catches up with what changed in the backing folder behind the mount's back.
void Reconcile(const std::string& folder) {
    Table& table = TableOf(folder);
    const std::set<std::string> present = BackingNames(folder);
    std::vector<std::string> gone;
    for (const auto& [name, where] : table.entries)
        if (!present.count(name)) gone.push_back(name);
    for (const std::string& name : gone) Remove(table, name);
    for (const std::string& name : present) Add(table, name);
}

std::pair<std::string, std::string> Split(const std::string& path) {
    const size_t slash = path.rfind('/');
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

void Added(const char* path) {
    const auto [folder, name] = Split(path);
    Add(TableOf(folder), name);
}

void Removed(const char* path) {
    const auto [folder, name] = Split(path);
    Remove(TableOf(folder), name);
}

// A folder renamed takes its own table and those of the folders below it along.
void Rekey(const std::string& from, const std::string& to) {
    std::map<std::string, Table> moved;
    for (auto it = tables.begin(); it != tables.end();) {
        if (it->first == from || it->first.rfind(from + "/", 0) == 0) {
            moved[to + it->first.substr(from.size())] = std::move(it->second);
            it = tables.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [key, table] : moved) tables[key] = std::move(table);
}

// A folder made or removed starts again without a table, as do the folders below it.
void Forget(const std::string& folder) {
    for (auto it = tables.begin(); it != tables.end();) {
        const bool below = it->first == folder || it->first.rfind(folder + "/", 0) == 0;
        it = below ? tables.erase(it) : std::next(it);
    }
}

bool Exists(const char* path) {
    struct stat info;
    return fstatat(backingFd, Rel(path), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// ---- The journal ----

void Note(const char* what, const char* path, const char* other = nullptr) {
    if (!journal) return;
    static std::mutex journalLock;
    std::lock_guard<std::mutex> hold(journalLock);
    if (other)
        fprintf(journal, "%s %s %s\n", what, path, other);
    else
        fprintf(journal, "%s %s\n", what, path);
    fflush(journal);
}

// ---- Operations ----

int GetAttr(const char* path, struct stat* info, fuse_file_info* fi) {
    if (fi) return Result(fstat(int(fi->fh), info));
    return Result(fstatat(backingFd, Rel(path), info, AT_SYMLINK_NOFOLLOW));
}

int ReadLink(const char* path, char* buffer, size_t size) {
    const ssize_t n = readlinkat(backingFd, Rel(path), buffer, size - 1);
    if (n < 0) return -errno;
    buffer[n] = '\0';
    return 0;
}

int MakeNode(const char* path, mode_t mode, dev_t device) {
    std::lock_guard<std::mutex> hold(modelLock);
    if (mknodat(backingFd, Rel(path), mode, device) != 0) return -errno;
    Added(path);
    Note("mknod", path);
    return 0;
}

int MakeDir(const char* path, mode_t mode) {
    std::lock_guard<std::mutex> hold(modelLock);
    if (mkdirat(backingFd, Rel(path), mode) != 0) return -errno;
    Added(path);
    Forget(path);
    Note("mkdir", path);
    return 0;
}

int Unlink(const char* path) {
    std::lock_guard<std::mutex> hold(modelLock);
    if (unlinkat(backingFd, Rel(path), 0) != 0) return -errno;
    Removed(path);
    Note("unlink", path);
    return 0;
}

int RemoveDir(const char* path) {
    std::lock_guard<std::mutex> hold(modelLock);
    if (unlinkat(backingFd, Rel(path), AT_REMOVEDIR) != 0) return -errno;
    Removed(path);
    Forget(path);
    Note("rmdir", path);
    return 0;
}

int Symlink(const char* target, const char* path) {
    std::lock_guard<std::mutex> hold(modelLock);
    if (symlinkat(target, backingFd, Rel(path)) != 0) return -errno;
    Added(path);
    Note("symlink", path);
    return 0;
}

int Rename(const char* from, const char* to, unsigned int flags) {
    if (flags && options.noRenameFlags) {
        Note("refused-rename", from, to);
        return -EINVAL;
    }
    std::lock_guard<std::mutex> hold(modelLock);
    const bool replaces = Exists(to);
    struct stat info;
    const bool folder = fstatat(backingFd, Rel(from), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    if (renameat2(backingFd, Rel(from), backingFd, Rel(to), flags) != 0) return -errno;
    if (!(flags & RENAME_EXCHANGE)) {
        if (!replaces) Added(to);
        Removed(from);
        if (folder) {
            Forget(to);
            Rekey(from, to);
        }
    }
    Note("rename", from, to);
    return 0;
}

int Link(const char* from, const char* to) {
    if (options.noLink) {
        Note("refused-link", from, to);
        return -EPERM;
    }
    std::lock_guard<std::mutex> hold(modelLock);
    if (linkat(backingFd, Rel(from), backingFd, Rel(to), 0) != 0) return -errno;
    Added(to);
    Note("link", from, to);
    return 0;
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info* fi) {
    if (fi) return Result(fchmod(int(fi->fh), mode));
    return Result(fchmodat(backingFd, Rel(path), mode, 0));
}

int ChangeOwner(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    if (fi) return Result(fchown(int(fi->fh), uid, gid));
    return Result(fchownat(backingFd, Rel(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
    if (fi) return Result(ftruncate(int(fi->fh), size));
    const int fd = openat(backingFd, Rel(path), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -errno;
    const int rc = Result(ftruncate(fd, size));
    close(fd);
    return rc;
}

int Open(const char* path, fuse_file_info* fi) {
    const int fd = openat(backingFd, Rel(path), fi->flags | O_CLOEXEC);
    if (fd < 0) return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
    std::lock_guard<std::mutex> hold(modelLock);
    const bool existed = Exists(path);
    const int fd = openat(backingFd, Rel(path), fi->flags | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) return -errno;
    fi->fh = uint64_t(fd);
    if (!existed) {
        Added(path);
        Note("create", path);
    }
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    return Result(int(pread(int(fi->fh), buffer, size, offset)));
}

int Write(const char*, const char* data, size_t size, off_t offset, fuse_file_info* fi) {
    return Result(int(pwrite(int(fi->fh), data, size, offset)));
}

int StatFs(const char*, struct statvfs* info) { return Result(fstatvfs(backingFd, info)); }

int Flush(const char*, fuse_file_info* fi) { return Result(close(dup(int(fi->fh)))); }

int ReleaseFile(const char*, fuse_file_info* fi) {
    close(int(fi->fh));
    return 0;
}

// Flushes are journaled, not passed on: nothing here needs the backing disk flushed, and
// flushing it for every file would make the tests slow.
int Fsync(const char* path, int, fuse_file_info*) {
    Note("fsync", path);
    return 0;
}

int OpenDir(const char* path, fuse_file_info* fi) {
    const int fd = openat(backingFd, Rel(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* fi, fuse_readdir_flags) {
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> hold(modelLock);
        Reconcile(path);
        for (const std::string& slot : TableOf(path).slots)
            if (!slot.empty() && slot != kContinued) names.push_back(slot);
    }
    struct stat self = {};
    self.st_mode = S_IFDIR;
    fill(buffer, ".", &self, 0, fuse_fill_dir_flags(0));
    fill(buffer, "..", &self, 0, fuse_fill_dir_flags(0));
    for (const std::string& name : names) {
        struct stat info = {};
        if (fstatat(int(fi->fh), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (fill(buffer, name.c_str(), &info, 0, fuse_fill_dir_flags(0))) break;
    }
    return 0;
}

int ReleaseDir(const char*, fuse_file_info* fi) {
    close(int(fi->fh));
    return 0;
}

int FsyncDir(const char* path, int, fuse_file_info*) {
    Note("fsyncdir", path);
    return 0;
}

int SetTimes(const char* path, const timespec times[2], fuse_file_info* fi) {
    if (fi) return Result(futimens(int(fi->fh), times));
    return Result(utimensat(backingFd, Rel(path), times, AT_SYMLINK_NOFOLLOW));
}

void* Init(fuse_conn_info*, fuse_config* config) {
    // What the kernel caches would hide changes made in the backing folder: no caching.
    config->use_ino = 1;
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->hard_remove = 1;
    return nullptr;
}

fuse_operations Operations() {
    fuse_operations ops = {};
    ops.getattr = GetAttr;
    ops.readlink = ReadLink;
    ops.mknod = MakeNode;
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

const fuse_opt optionSpecs[] = {
    {"--no-rename-flags", offsetof(Options, noRenameFlags), 1},
    {"--no-link", offsetof(Options, noLink), 1},
    {"--journal=%s", offsetof(Options, journal), 0},
    FUSE_OPT_END,
};

// The first plain argument is the backing folder; the rest (the mount point) go to FUSE.
int TakeBacking(void*, const char* arg, int key, fuse_args*) {
    if (key == FUSE_OPT_KEY_NONOPT && !options.backing) {
        options.backing = strdup(arg);
        return 0;
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &options, optionSpecs, TakeBacking) != 0 || !options.backing) {
        fprintf(stderr, "usage: %s [--no-rename-flags] [--no-link] [--journal=FILE] BACKING MOUNTPOINT [-f]\n",
                argv[0]);
        return 2;
    }
    backingFd = open(options.backing, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (backingFd < 0) {
        perror(options.backing);
        return 1;
    }
    if (options.journal) {
        journal = fopen(options.journal, "ae");
        if (!journal) {
            perror(options.journal);
            return 1;
        }
    }
    fuse_opt_add_arg(&args, "-ofsname=vfatstick,subtype=vfatstick");
    const fuse_operations ops = Operations();
    const int rc = fuse_main(args.argc, args.argv, &ops, nullptr);
    fuse_opt_free_args(&args);
    return rc;
}
