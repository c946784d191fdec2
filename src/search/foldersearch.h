#pragma once
#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <string_view>
#include <vector>

#include "search/extfilter.h"
#include "search/foundfile.h"

// How often a running search reports how many files it has found: not before it has run
// for firstAfter, then at most once per every.
struct SearchPace {
    std::chrono::milliseconds firstAfter{250};
    std::chrono::milliseconds every{250};
};

// Finds the files below one or more folders whose extension passes the filter. What it finds is
// gathered here and taken in one piece by TakeFound(), so that hundreds of thousands stay quick.
class FolderSearch {
  public:
    using Progress = std::function<void(qsizetype foundSoFar)>;

    explicit FolderSearch(const QString& extFilter, Progress progress = {}, SearchPace pace = {});

    // Lists every matching file in folder and below it, depth first: a folder's own files in
    // the order the folder yields them, then the whole subtree of its first sub-folder, then
    // of the second, and so on. Never fails: what cannot be read is passed over.
    void SearchFolder(const QByteArray& folder);
    // Hands over what was found so far, in the order found.
    std::vector<FoundFile> TakeFound();

    double FoundBytes() const { return foundBytes_; }
    qsizetype FoundCount() const { return found_; }

  private:
    struct FolderId {
        dev_t device;
        ino_t inode;
        bool operator==(const FolderId&) const = default;
    };
    struct Pending {
        QByteArray path;
        size_t depth;
        quint64 parent;  // serial number of the folder it was met in
    };

    bool ReadFolder(const Pending& folder, quint64 serial);
    int OpenPending(const Pending& folder) const;
    void KeepPlace(int fd, quint64 serial);
    void LeavePlace();
    void ReadEntries(int fd, const QByteArray& folder);
    void Consider(int fd, const QByteArray& folder, unsigned char type, std::string_view name);
    void AddFound(const QByteArray& folder, std::string_view name, qint64 bytes);
    void ReportProgress();

    ExtMatcher matcher_;
    Progress progress_;
    SearchPace pace_;
    std::chrono::steady_clock::time_point nextReport_;
    std::vector<FoundFile> foundFiles_;
    std::vector<FolderId> ancestors_;     // the folders above the one being read, to stop loops
    std::vector<QByteArray> subfolders_;  // sub-folders of the folder being read, in order met
    std::vector<char> buffer_;
    // A handle on the last folder read that has sub-folders (O_PATH: it cannot be read, so no
    // second enumeration is ever open); its sub-folders are opened relative to it, which keeps
    // very deep trees from costing a walk down the whole path for every folder.
    int place_ = -1;
    quint64 placeSerial_ = 0;
    double foundBytes_ = 0;
    qsizetype found_ = 0;
};
