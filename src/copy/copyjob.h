#pragma once
#include <QByteArray>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "copy/copyplan.h"
#include "copy/copyreport.h"
#include "copy/destination.h"

// What the writers share with whoever watches them: read at any time from any thread.
struct CopyProgress {
    std::atomic<qint64> bytesDone = 0;  // over all destinations, files skipped or failed included
    std::atomic<int> filesDone = 0;     // over all destinations
    std::atomic<bool> stop = false;
    std::atomic<int> running = 0;

    void SetTarget(const QByteArray& target);
    QByteArray Target() const;

  private:
    mutable std::mutex mutex_;
    QByteArray target_;
};

// One copy: a writer thread per destination, each writing the plan's files in the plan's
// order. The caller's thread never touches file data; it watches Progress() and collects
// the report once Finished().
class CopyJob {
  public:
    explicit CopyJob(CopyPlan plan);
    ~CopyJob();  // stops the writers and waits for them
    CopyJob(const CopyJob&) = delete;
    CopyJob& operator=(const CopyJob&) = delete;

    // Destinations short of space for the files not there yet; asked before Start.
    std::vector<Shortage> Shortages() const;
    void Start();
    // No writer starts another file; each removes the temporary it is writing.
    void Stop();
    bool Finished() const;
    // Blocks until every writer is done.
    void Wait();
    const CopyProgress& Progress() const { return progress_; }
    const CopyPlan& Plan() const { return plan_; }
    int TargetCount() const { return int(destinations_.size()); }
    // Valid once Finished().
    CopyReport Report() const;

  private:
    CopyPlan plan_;
    std::vector<Destination> destinations_;
    std::vector<DestinationReport> reports_;
    std::vector<std::thread> writers_;
    CopyProgress progress_;
};
