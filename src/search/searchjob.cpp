#include "search/searchjob.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <utility>

#include "search/extfilter.h"
#include "search/searchlog.h"
#include "search/seenfiles.h"

// What the search's thread works on: it holds it too, so a job let go of while its thread
// still waits on a disk leaves the thread nothing freed to touch.
struct SearchJob::Shared {
    explicit Shared(const QString& filter) : matcher(filter) {}

    const ExtMatcher matcher;
    std::atomic<bool> stop{false};

    mutable std::mutex mutex;  // guards what follows
    std::condition_variable endedChanged;
    bool ended = false;
    std::vector<FoundFile> found;
    std::vector<UnreadFolder> unread;

    // The job to emit from, null once it is gone. Its own lock, so a slot connected directly
    // may take the files while a signal is being emitted.
    std::mutex ownerMutex;
    SearchJob* owner = nullptr;

    template <typename Signal>
    void Emit(Signal signal) {
        const std::lock_guard lock(ownerMutex);
        if (owner) (owner->*signal)();
    }
};

SearchJob::SearchJob(const QString& extFilter, QList<QByteArray> folders, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>(extFilter)), folders_(std::move(folders)) {
    shared_->owner = this;
}

SearchJob::~SearchJob() {
    {
        const std::lock_guard lock(shared_->ownerMutex);
        shared_->owner = nullptr;
    }
    Stop();
    if (!thread_.joinable()) return;
    if (Ended())
        thread_.join();  // it is past its last step
    else
        thread_.detach();
}

void SearchJob::Start() {
    if (!thread_.joinable()) thread_ = std::thread(&SearchJob::Run, shared_, folders_);
}

void SearchJob::Stop() { shared_->stop = true; }

void SearchJob::Run(const std::shared_ptr<Shared>& shared, const QList<QByteArray>& folders) {
    TreeWalk walk(shared->matcher, TreeWalk::DefaultThreads());
    // Roots may overlap (a folder and one inside it, two links to one folder) and a file may
    // have several names: each file is listed once, where it is first found.
    SeenFiles listed;
    const auto take = [&shared, &listed](std::vector<FoundFile>&& found) {
        std::vector<FoundFile> files;
        files.reserve(found.size());
        for (FoundFile& file : found)
            if (listed.Insert(file.device, file.inode)) files.push_back(std::move(file));
        if (files.empty()) return;
        bool first = false;
        {
            const std::lock_guard lock(shared->mutex);
            first = shared->found.empty();
            if (first)
                shared->found = std::move(files);
            else
                std::move(files.begin(), files.end(), std::back_inserter(shared->found));
        }
        if (first) shared->Emit(&SearchJob::FilesFound);
    };
    const auto unread = [&shared](const UnreadFolder& folder) {
        qCWarning(lcSearch, "cannot read folder %s: %s", folder.path.constData(), strerror(folder.error));
        const std::lock_guard lock(shared->mutex);
        shared->unread.push_back(folder);
    };
    for (const QByteArray& folder : folders) {
        if (shared->stop) break;
        walk.Walk(folder, take, unread, shared->stop);
    }
    {
        const std::lock_guard lock(shared->mutex);
        shared->ended = true;
    }
    shared->endedChanged.notify_all();
    shared->Emit(&SearchJob::SearchEnded);
}

std::vector<FoundFile> SearchJob::Take() {
    const std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->found, {});
}

bool SearchJob::Ended() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->ended;
}

bool SearchJob::WaitEnded(std::chrono::milliseconds timeout) {
    std::unique_lock lock(shared_->mutex);
    return shared_->endedChanged.wait_for(lock, timeout, [this] { return shared_->ended; });
}

std::vector<UnreadFolder> SearchJob::Unread() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->unread;
}
