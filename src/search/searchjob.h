#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "search/extfilter.h"
#include "search/foundfile.h"
#include "search/treewalk.h"

// A search of several folders that runs on threads of its own. The files found gather here,
// in their final order, until the caller takes them; the caller's thread never waits on a
// disk.
class SearchJob {
  public:
    // ended is called once, on the search's own thread, when the search has ended (all folders
    // searched or stopped); whatever it found by then is ready to take.
    SearchJob(const QString& extFilter, QList<QByteArray> folders, std::function<void()> ended = {});
    // Stops the search and waits for its threads.
    ~SearchJob();
    SearchJob(const SearchJob&) = delete;
    SearchJob& operator=(const SearchJob&) = delete;

    // Asks the search to stop soon; what it found so far stays ready to take.
    void Stop() { stop_ = true; }
    // The files found since the last call, in order.
    std::vector<FoundFile> Take();
    bool Ended() const { return ended_; }
    // Blocks until the search has ended or timeout has passed; whether it has ended.
    bool WaitEnded(std::chrono::milliseconds timeout);
    // The folders that could not be read, in the order met; complete once Ended().
    std::vector<UnreadFolder> Unread() const;

  private:
    void Run(const QList<QByteArray>& folders, const std::function<void()>& ended);

    ExtMatcher matcher_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    mutable std::mutex mutex_;
    std::condition_variable endedChanged_;
    std::vector<FoundFile> found_;
    std::vector<UnreadFolder> unread_;
    std::thread thread_;
};
