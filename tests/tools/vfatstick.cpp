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
// The pass-through itself, the arguments and the main loop are the stick tools' (passthrough.h).
#include <fcntl.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "passthrough.h"

namespace {

using passthrough::BackingFd;
using passthrough::Rel;

struct Options {
    int noRenameFlags = 0;
    int noLink = 0;
    char* journal = nullptr;
};

Options options;
FILE* journal = nullptr;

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
    const int fd = openat(BackingFd(), Rel(folder.c_str()), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    return fstatat(BackingFd(), Rel(path), &info, AT_SYMLINK_NOFOLLOW) == 0;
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

// ---- Operations: the pass-through's, with those that change a folder keeping its table ----

int MakeNode(const char* path, mode_t mode, dev_t device) {
    std::lock_guard<std::mutex> hold(modelLock);
    if (mknodat(BackingFd(), Rel(path), mode, device) != 0) return -errno;
    Added(path);
    Note("mknod", path);
    return 0;
}

int MakeDir(const char* path, mode_t mode) {
    std::lock_guard<std::mutex> hold(modelLock);
    if (const int rc = passthrough::MakeDir(path, mode)) return rc;
    Added(path);
    Forget(path);
    Note("mkdir", path);
    return 0;
}

int Unlink(const char* path) {
    std::lock_guard<std::mutex> hold(modelLock);
    if (const int rc = passthrough::Unlink(path)) return rc;
    Removed(path);
    Note("unlink", path);
    return 0;
}

int RemoveDir(const char* path) {
    std::lock_guard<std::mutex> hold(modelLock);
    if (const int rc = passthrough::RemoveDir(path)) return rc;
    Removed(path);
    Forget(path);
    Note("rmdir", path);
    return 0;
}

int Symlink(const char* target, const char* path) {
    std::lock_guard<std::mutex> hold(modelLock);
    if (const int rc = passthrough::Symlink(target, path)) return rc;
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
    const bool folder = fstatat(BackingFd(), Rel(from), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    if (const int rc = passthrough::Rename(from, to, flags)) return rc;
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
    if (const int rc = passthrough::Link(from, to)) return rc;
    Added(to);
    Note("link", from, to);
    return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
    std::lock_guard<std::mutex> hold(modelLock);
    const bool existed = Exists(path);
    if (const int rc = passthrough::Create(path, mode, fi)) return rc;
    if (!existed) {
        Added(path);
        Note("create", path);
    }
    return 0;
}

// Flushes are journaled, not passed on: nothing here needs the backing disk flushed, and
// flushing it for every file would make the tests slow.
int Fsync(const char* path, int, fuse_file_info*) {
    Note("fsync", path);
    return 0;
}

int FsyncDir(const char* path, int, fuse_file_info*) {
    Note("fsyncdir", path);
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
    const int folder = dirfd(passthrough::DirOf(fi));
    for (const std::string& name : names) {
        struct stat info = {};
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (fill(buffer, name.c_str(), &info, 0, fuse_fill_dir_flags(0))) break;
    }
    return 0;
}

// Locks are left to the kernel: no flock here.
fuse_operations Operations() {
    fuse_operations ops = passthrough::Operations();
    ops.mknod = MakeNode;
    ops.mkdir = MakeDir;
    ops.unlink = Unlink;
    ops.rmdir = RemoveDir;
    ops.symlink = Symlink;
    ops.rename = Rename;
    ops.link = Link;
    ops.create = Create;
    ops.fsync = Fsync;
    ops.fsyncdir = FsyncDir;
    ops.readdir = ReadDir;
    return ops;
}

const fuse_opt optionSpecs[] = {
    {"--no-rename-flags", offsetof(Options, noRenameFlags), 1},
    {"--no-link", offsetof(Options, noLink), 1},
    {"--journal=%s", offsetof(Options, journal), 0},
    FUSE_OPT_END,
};

int OpenJournal() {
    if (!options.journal) return 0;
    journal = fopen(options.journal, "ae");
    if (journal) return 0;
    perror(options.journal);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const passthrough::Tool stick = {
        .name = "vfatstick",
        .usage = "[--no-rename-flags] [--no-link] [--journal=FILE]",
        .specs = optionSpecs,
        .settings = &options,
        .operations = Operations(),
        .start = OpenJournal,
    };
    return passthrough::Main(argc, argv, stick);
}
