#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <map>
#include <vector>

#include "fs/foldernames.h"
#include "fs/openfolder.h"
#include "fs/staging.h"
#include "fs/stagingnames.h"

using namespace stagingnames;

namespace {

struct Run {
    std::vector<QByteArray> temps;
};

// Tarn's names in the folder, by run; a name not of Tarn's exact form is not listed.
std::map<QByteArray, Run> RunsIn(int folder) {
    std::map<QByteArray, Run> runs;
    ForEachName(folder, [&](const char* name) {
        const Parsed parsed = Parse(QByteArray(name));
        if (parsed.kind == Kind::None) return;
        Run& run = runs[parsed.run];
        if (parsed.kind == Kind::Temp) run.temps.emplace_back(name);
    });
    return runs;
}

enum class LockState { Held, Abandoned, Missing };

// Whether a live run holds the lock. An abandoned lock is held by us until `lock` closes.
LockState StateOf(int folder, const QByteArray& run, Fd& lock) {
    const QByteArray name = LockOf(run);
    std::expected<Fd, int> opened = OpenAt(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (!opened) return opened.error() == ENOENT ? LockState::Missing : LockState::Held;
    struct stat info;
    // Not a regular file (a pipe, a device): not Tarn's, and nothing of its run is touched.
    if (fstat(opened->get(), &info) != 0 || !S_ISREG(info.st_mode)) return LockState::Held;
    if (flock(opened->get(), LOCK_EX | LOCK_NB) != 0) return LockState::Held;
    lock = std::move(*opened);
    return LockState::Abandoned;
}

}  // namespace

namespace {

// What copies no longer running left in the staging folder below the root: the bytes of their
// temporaries, removed with their locks (and then the folder, if that leaves it empty) when
// `remove` is set, else only counted.
qint64 Abandoned(int root, bool remove) {
    const std::expected<Fd, int> opened = OpenAt(root, kFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK);
    if (!opened) return 0;
    const int folder = opened->get();
    struct stat self, top;
    if (fstat(folder, &self) != 0 || fstat(root, &top) != 0 || self.st_dev != top.st_dev) return 0;
    qint64 bytes = 0;
    for (const auto& [run, found] : RunsIn(folder)) {
        Fd lock;
        const LockState state = StateOf(folder, run, lock);
        if (state == LockState::Held) continue;
        for (const QByteArray& temp : found.temps) {
            struct stat info;
            if (fstatat(folder, temp.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
            if (remove && unlinkat(folder, temp.constData(), 0) != 0) continue;
            bytes += info.st_size;
        }
        if (remove && state == LockState::Abandoned) unlinkat(folder, LockOf(run).constData(), 0);
    }
    if (remove) unlinkat(root, kFolder, AT_REMOVEDIR);
    return bytes;
}

}  // namespace

qint64 ClearAbandoned(const CopyRoot& root) { return Abandoned(root.fd(), true); }

qint64 AbandonedBytes(const QByteArray& rootPath) {
    const std::expected<Fd, int> root = OpenFolder(rootPath, LastLink::Follow);
    return root ? Abandoned(root->get(), false) : 0;
}
