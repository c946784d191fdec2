#pragma once
#include <QByteArray>
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "copy/copyplan.h"
#include "copy/copyreport.h"
#include "copy/destination.h"
#include "copy/mp3conversions.h"
#include "copy/playerchecks.h"
#include "copy/targetnames.h"

// How far the writer of one destination has come: read at any time from any thread.
struct DestinationProgress {
    std::atomic<qint64> bytesDone = 0;  // files skipped or failed included
    std::atomic<int> filesDone = 0;
    std::atomic<bool> ended = false;       // its report is whole (see CopyJob::DestinationEnded)
    std::atomic<bool> converting = false;  // waiting for the MP3 of the file it is at
};

// What the writers share with whoever watches them: read at any time from any thread.
struct CopyProgress {
    std::atomic<qint64> bytesDone = 0;  // over all destinations, files skipped or failed included
    std::atomic<int> filesDone = 0;     // over all destinations
    std::atomic<bool> stop = false;
    std::atomic<int> running = 0;

    void SetTarget(const QByteArray& target);
    QByteArray Target() const;
    // Each destination's own, in the order of the job's destinations; none before the writers start.
    const DestinationProgress* Of(int destination) const;
    DestinationProgress* Of(int destination);
    int Destinations() const { return destinationCount_.load(); }
    void MakeDestinations(int count);

  private:
    std::unique_ptr<DestinationProgress[]> destinations_;
    std::atomic<int> destinationCount_ = 0;
    mutable std::mutex mutex_;
    QByteArray target_;
};

// A file a FAT32 destination cannot hold.
struct TooLargeFile {
    QChar letter;
    QByteArray root;
    QByteArray source;
};

// What is found before a byte is written.
struct CopyChecks {
    std::vector<RemovableDrive> gone;    // drives no longer the ones the plan lists
    std::vector<Shortage> shortages;     // destinations short of space for the files not there yet
    std::vector<TooLargeFile> tooLarge;  // files of 4 GiB or more bound for FAT32 destinations
    // For car stereos: folders crowded while the limit of files a folder is not chosen, groups
    // of more folders than head units read, and kinds of files most do not play.
    std::vector<CrowdedFolder> crowded;
    std::vector<ManyFolders> manyFolders;
    std::vector<QByteArray> unplayed;  // extensions, when the copy goes onto drives
};

// One copy: first the checks, then a writer thread per destination, each writing the plan's
// files in the plan's order. The checks ask UDisks2 and look up every target, so they run on
// a thread of their own too: the owner's thread never waits on the bus or touches file data.
// ChecksEnded and WritersEnded are emitted on the job's threads: connect them queued (the
// default for an owner on another thread). Progress() may be read at any time.
class CopyJob : public QObject {
    Q_OBJECT
  public:
    explicit CopyJob(CopyPlan plan, QObject* parent = nullptr);
    ~CopyJob() override;  // stops the checks and the writers and waits for them
    CopyJob(const CopyJob&) = delete;
    CopyJob& operator=(const CopyJob&) = delete;

    // Starts the checks; nothing is written until Start.
    void Check();
    bool Checked() const { return checked_; }
    // What the checks found; blocks until they are done, starting them if need be.
    const CopyChecks& Checks();
    // Leaves out the destinations at those roots: nothing is written there. Before Start.
    void Skip(const std::vector<QByteArray>& roots);
    // The limit of files a folder on a drive, once chosen (0: one folder). Before Start.
    void SetFilesPerFolder(int files);
    // Starts the writers, once the checks are done (waiting for them if need be).
    void Start();
    // Ends the checks early, or: no writer starts another file; each removes the temporary it
    // is writing.
    void Stop();
    bool Started() const { return started_; }
    // The writers are done; false until they are started.
    bool Finished() const;
    // Blocks until the checks and every writer are done.
    void Wait();
    const CopyProgress& Progress() const { return progress_; }
    const CopyPlan& Plan() const { return plan_; }
    int TargetCount() const { return int(destinations_.size()); }
    // The destinations written to, in order, once the checks are done.
    const std::vector<Destination>& Destinations() const { return destinations_; }
    // Valid once Finished().
    CopyReport Report() const;
    // Valid once that destination's writer has ended (DestinationEnded, or Progress().Of(i)->ended).
    DestinationReport ReportOf(int destination) const;

  signals:
    // The checks are done (or stopped): Checks() answers at once.
    void ChecksEnded();
    // The last writer is done: Finished() holds and Report() is whole.
    void WritersEnded();
    // One destination's writer is done: ReportOf(destination) is whole. Emitted on its thread.
    void DestinationEnded(int destination);
    // A stick's line could not be added to the copy record (errno); the copy goes on. Emitted
    // once a job, on a writer's thread.
    void RecordFailed(int error);

  private:
    void RunChecks();
    void CheckForPlayers(const CopyPlan& measured);
    // The plan as the space checks count it: the MP3s at their estimated sizes.
    CopyPlan Measured();
    void Record(size_t destination);

    CopyPlan plan_;
    std::vector<Destination> destinations_;  // set by the checks
    CopyChecks checks_;
    std::thread checker_;
    std::atomic<bool> checked_ = false;
    std::atomic<bool> started_ = false;
    std::vector<DestinationReport> reports_;
    SourceComparisons comparisons_;                // shared by the writers
    std::unique_ptr<Mp3Conversions> conversions_;  // none unless the plan converts
    std::vector<std::thread> writers_;
    std::atomic<bool> recordFailed_ = false;
    CopyProgress progress_;
};
