#include "categories/folderlook.h"

#include <sys/stat.h>
#include <sys/statfs.h>

#include <QMap>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "categories/filesystemid.h"

namespace {
using Clock = std::chrono::steady_clock;

// One look under way. The thread that looks holds it too, so a caller that stopped waiting
// leaves it nothing freed to touch.
struct Pending {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    FolderLook look;
    Clock::time_point started = Clock::now();
};

// The looks under way, by path. Never destroyed: a thread held by a frozen file system may come
// back after the program's static objects are gone.
struct Underway {
    std::mutex mutex;
    QMap<QByteArray, std::shared_ptr<Pending>> looks;
};

Underway& Looks() {
    static auto* underway = new Underway;
    return *underway;
}

FolderLook Look(const QByteArray& path) {
    FolderLook look;
    look.answered = true;
    char* resolved = realpath(path.constData(), nullptr);
    if (!resolved) {
        look.error = errno;
        return look;
    }
    look.canonical = QByteArray(resolved);
    free(resolved);
    struct stat info {};
    if (stat(look.canonical.constData(), &info) != 0) {
        look.error = errno;
        return look;
    }
    look.folder = S_ISDIR(info.st_mode);
    look.device = info.st_dev;
    look.inode = info.st_ino;
    struct statfs kind {};
    const bool hasKind = statfs(look.canonical.constData(), &kind) == 0;
    look.fileSystem = FileSystemIdOf(info.st_dev, hasKind ? &kind.f_fsid : nullptr);
    return look;
}

void Finish(const QByteArray& path, const std::shared_ptr<Pending>& pending, const FolderLook& look) {
    {
        Underway& underway = Looks();
        const std::lock_guard lock(underway.mutex);
        if (underway.looks.value(path) == pending) underway.looks.remove(path);
    }
    const std::lock_guard lock(pending->mutex);
    pending->look = look;
    pending->finished = true;
    pending->done.notify_all();
}

std::shared_ptr<Pending> Begin(const QByteArray& path) {
    Underway& underway = Looks();
    const std::lock_guard lock(underway.mutex);
    if (std::shared_ptr<Pending> pending = underway.looks.value(path)) return pending;
    auto pending = std::make_shared<Pending>();
    try {
        std::thread([path, pending] { Finish(path, pending, Look(path)); }).detach();
    } catch (const std::system_error&) {
        pending->finished = true;  // no thread to look with: counts as no answer
        return pending;
    }
    underway.looks.insert(path, pending);
    return pending;
}

FolderLook Await(Pending& pending, Clock::time_point deadline, int timeoutMs) {
    std::unique_lock lock(pending.mutex);
    // Waited for once in full already: a file system that does not answer is not waited for again.
    if (pending.started + std::chrono::milliseconds(timeoutMs) < Clock::now()) deadline = Clock::now();
    pending.done.wait_until(lock, deadline, [&] { return pending.finished; });
    return pending.finished ? pending.look : FolderLook{};
}
}  // namespace

QList<FolderLook> LookAtFolders(const QList<QByteArray>& paths, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    QList<std::shared_ptr<Pending>> pending;
    for (const QByteArray& path : paths) pending.append(Begin(path));
    QList<FolderLook> looks;
    for (const std::shared_ptr<Pending>& p : pending) looks.append(Await(*p, deadline, timeoutMs));
    return looks;
}

FolderLook LookAtFolder(const QByteArray& path, int timeoutMs) { return LookAtFolders({path}, timeoutMs).value(0); }
