#include "search/searchjob.h"

#include <cstring>

#include "search/searchlog.h"

SearchJob::SearchJob(const QString& extFilter, QList<QByteArray> folders, std::function<void()> ended)
    : matcher_(extFilter),
      thread_([this, folders = std::move(folders), ended = std::move(ended)] { Run(folders, ended); }) {}

SearchJob::~SearchJob() {
    Stop();
    thread_.join();
}

void SearchJob::Run(const QList<QByteArray>& folders, const std::function<void()>& ended) {
    TreeWalk walk(matcher_, TreeWalk::DefaultThreads());
    const auto take = [this](std::vector<FoundFile>&& files) {
        const std::lock_guard lock(mutex_);
        if (found_.empty())
            found_ = std::move(files);
        else
            std::move(files.begin(), files.end(), std::back_inserter(found_));
    };
    const auto unread = [this](const UnreadFolder& folder) {
        qCWarning(lcSearch, "cannot read folder %s: %s", folder.path.constData(), strerror(folder.error));
        const std::lock_guard lock(mutex_);
        unread_.push_back(folder);
    };
    for (const QByteArray& folder : folders) {
        if (stop_) break;
        walk.Walk(folder, take, unread, stop_);
    }
    {
        const std::lock_guard lock(mutex_);
        ended_ = true;
    }
    endedChanged_.notify_all();
    if (ended) ended();
}

std::vector<FoundFile> SearchJob::Take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(found_, {});
}

bool SearchJob::WaitEnded(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return endedChanged_.wait_for(lock, timeout, [this] { return bool(ended_); });
}

std::vector<UnreadFolder> SearchJob::Unread() const {
    const std::lock_guard lock(mutex_);
    return unread_;
}
