#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

// Looks at paths, each on a thread of its own, waited for at most timeoutMs in all: a file
// system that stops answering (a frozen stick) holds a stat for good, and must hold no one but
// that thread. A path whose earlier look has not come back is not asked again until it does;
// one that has been waited for longer than the bound already is not waited for at all.
// Look is what the thread does at one path; a default Result stands for no answer.
template <typename Result, Result (*Look)(const QByteArray&)>
class BoundedLooks {
  public:
    static QList<Result> At(const QList<QByteArray>& paths, int timeoutMs) {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        QList<std::shared_ptr<Pending>> pending;
        for (const QByteArray& path : paths) pending.append(Begin(path));
        QList<Result> looks;
        for (const std::shared_ptr<Pending>& p : pending) looks.append(Await(*p, deadline, timeoutMs));
        return looks;
    }

  private:
    using Clock = std::chrono::steady_clock;

    // One look under way. The thread that looks holds it too, so a caller that stopped waiting
    // leaves it nothing freed to touch.
    struct Pending {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        Result look;
        Clock::time_point started = Clock::now();
    };

    // The looks under way, by path. Never destroyed: a thread held by a frozen file system may
    // come back after the program's static objects are gone.
    struct Underway {
        std::mutex mutex;
        QMap<QByteArray, std::shared_ptr<Pending>> looks;
    };

    static Underway& Looks() {
        static auto* underway = new Underway;
        return *underway;
    }

    static void Finish(const QByteArray& path, const std::shared_ptr<Pending>& pending, const Result& look) {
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

    // The look under way at path, or a new one started.
    static std::shared_ptr<Pending> Begin(const QByteArray& path) {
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

    static Result Await(Pending& pending, Clock::time_point deadline, int timeoutMs) {
        std::unique_lock lock(pending.mutex);
        // Waited for once in full already: a file system that does not answer is not waited for again.
        if (pending.started + std::chrono::milliseconds(timeoutMs) < Clock::now()) deadline = Clock::now();
        pending.done.wait_until(lock, deadline, [&] { return pending.finished; });
        return pending.finished ? pending.look : Result{};
    }
};
