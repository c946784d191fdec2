#include "drives/mountlook.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QMap>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

// One look under way. The thread that looks holds it too, so a caller that stopped waiting
// leaves it nothing freed to touch.
struct Pending {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    MountLook look;
    Clock::time_point started = Clock::now();
};

// The looks under way, by mount point. Never destroyed: a thread held by a frozen file system
// may come back after the program's static objects are gone.
struct Underway {
    std::mutex mutex;
    QMap<QByteArray, std::shared_ptr<Pending>> looks;
};

Underway& Looks() {
    static auto* underway = new Underway;
    return *underway;
}

MountLook Look(const QByteArray& mountPoint) {
    MountLook look;
    look.answered = true;
    struct stat info {};
    if (stat(mountPoint.constData(), &info) == 0) look.device = info.st_dev;
    look.space = QueryDriveSpace(mountPoint);
    return look;
}

void Finish(const QByteArray& mountPoint, const std::shared_ptr<Pending>& pending, const MountLook& look) {
    {
        Underway& underway = Looks();
        const std::lock_guard lock(underway.mutex);
        if (underway.looks.value(mountPoint) == pending) underway.looks.remove(mountPoint);
    }
    const std::lock_guard lock(pending->mutex);
    pending->look = look;
    pending->finished = true;
    pending->done.notify_all();
}

// The look under way at mountPoint, or a new one started.
std::shared_ptr<Pending> Begin(const QByteArray& mountPoint) {
    Underway& underway = Looks();
    const std::lock_guard lock(underway.mutex);
    if (std::shared_ptr<Pending> pending = underway.looks.value(mountPoint)) return pending;
    auto pending = std::make_shared<Pending>();
    try {
        std::thread([mountPoint, pending] { Finish(mountPoint, pending, Look(mountPoint)); }).detach();
    } catch (const std::system_error&) {
        pending->finished = true;  // no thread to look with: counts as no answer
        return pending;
    }
    underway.looks.insert(mountPoint, pending);
    return pending;
}

MountLook Await(Pending& pending, Clock::time_point deadline, int timeoutMs) {
    std::unique_lock lock(pending.mutex);
    // Waited for once in full already: a file system that does not answer is not waited for again.
    if (pending.started + std::chrono::milliseconds(timeoutMs) < Clock::now()) deadline = Clock::now();
    pending.done.wait_until(lock, deadline, [&] { return pending.finished; });
    return pending.finished ? pending.look : MountLook{};
}
}  // namespace

std::optional<DriveSpace> QueryDriveSpace(const QByteArray& mountPoint) {
    struct statvfs info {};
    if (mountPoint.isEmpty() || statvfs(mountPoint.constData(), &info) != 0) return std::nullopt;
    DriveSpace space;
    space.blockBytes = info.f_frsize;
    space.freeBlocks = info.f_bavail;
    space.totalBlocks = info.f_blocks;
    return space;
}

QList<MountLook> LookAtMounts(const QList<QByteArray>& mountPoints, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    QList<std::shared_ptr<Pending>> pending;
    for (const QByteArray& mountPoint : mountPoints) pending.append(Begin(mountPoint));
    QList<MountLook> looks;
    for (const std::shared_ptr<Pending>& p : pending) looks.append(Await(*p, deadline, timeoutMs));
    return looks;
}

MountLook LookAtMount(const QByteArray& mountPoint, int timeoutMs) {
    return LookAtMounts({mountPoint}, timeoutMs).value(0);
}
