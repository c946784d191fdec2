#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fs/foldernames.h"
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

bool IsRegularFile(int folder, const QByteArray& name) {
    struct stat info;
    return fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

enum class LockState { Held, Abandoned, Missing };

// Whether a live run holds the lock. An abandoned lock is held by us until `lock` closes.
LockState StateOf(int folder, const QByteArray& run, Fd& lock) {
    const QByteArray name = LockOf(run);
    Opened opened = OpenAt(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (!opened.fd.valid()) return opened.error == ENOENT ? LockState::Missing : LockState::Held;
    struct stat info;
    // Not a regular file (a pipe, a device): not Tarn's, and nothing of its run is touched.
    if (fstat(opened.fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return LockState::Held;
    if (flock(opened.fd.get(), LOCK_EX | LOCK_NB) != 0) return LockState::Held;
    lock = std::move(opened.fd);
    return LockState::Abandoned;
}

}  // namespace

void ClearAbandoned(const CopyRoot& root) {
    const Opened folder = OpenAt(root.fd(), kFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK);
    if (!folder.fd.valid()) return;
    struct stat self, top;
    if (fstat(folder.fd.get(), &self) != 0 || fstat(root.fd(), &top) != 0 || self.st_dev != top.st_dev) return;
    for (const auto& [run, found] : RunsIn(folder.fd.get())) {
        Fd lock;
        const LockState state = StateOf(folder.fd.get(), run, lock);
        if (state == LockState::Held) continue;
        for (const QByteArray& temp : found.temps)
            if (IsRegularFile(folder.fd.get(), temp)) unlinkat(folder.fd.get(), temp.constData(), 0);
        if (state == LockState::Abandoned) unlinkat(folder.fd.get(), LockOf(run).constData(), 0);
    }
    unlinkat(root.fd(), kFolder, AT_REMOVEDIR);
}
