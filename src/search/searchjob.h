#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "search/foundfile.h"
#include "search/treewalk.h"

// A search of several folders that runs on threads of its own. The files found gather here, in
// their final order, until the owner takes them; FilesFound says there are some to take and
// SearchEnded that the search is over. Both are emitted on the search's thread: connect them
// queued (the default for an owner on another thread). The owner's thread never waits on a disk.
class SearchJob : public QObject {
    Q_OBJECT
  public:
    SearchJob(const QString& extFilter, QList<QByteArray> folders, QObject* parent = nullptr);
    // Stops the search. A search that has not ended (a stick holding a read for minutes) is not
    // waited for: its thread ends on its own once the read returns, and emits nothing more.
    ~SearchJob() override;
    SearchJob(const SearchJob&) = delete;
    SearchJob& operator=(const SearchJob&) = delete;

    // Starts the search; connect the signals first.
    void Start();
    // Asks the search to stop soon; what it found so far stays ready to take.
    void Stop();
    // The files found since the last call, in order.
    std::vector<FoundFile> Take();
    bool Ended() const;
    // Blocks until the search has ended or timeout has passed; whether it has ended.
    bool WaitEnded(std::chrono::milliseconds timeout);
    // The folders that could not be read, in the order met; complete once Ended().
    std::vector<UnreadFolder> Unread() const;

  signals:
    // Files are ready to take. Said once until they are taken.
    void FilesFound();
    // Every folder is searched, or the search stopped; what it found is ready to take. Said once.
    void SearchEnded();

  private:
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared, const QList<QByteArray>& folders);

    std::shared_ptr<Shared> shared_;  // also held by the search's thread, which may outlive the job
    QList<QByteArray> folders_;
    std::thread thread_;
};
