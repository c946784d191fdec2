#pragma once
#include <QByteArray>
#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include "search/extfilter.h"
#include "search/foundfile.h"

// A folder the search could not read, with the reason (an errno value).
struct UnreadFolder {
    QByteArray path;
    int error = 0;
};

// Walks one folder tree on several threads and hands the matching files up in the order a
// one-thread walk would find them: a folder's own files in natural order, then the whole
// subtree of its first sub-folder (in natural order), then of the second, and so on.
//
// Symbolic links inside the tree are never followed, to folders or to files, and are not
// listed; the root itself may be a link. Names beginning with "." are passed over, files
// that are not regular files too, and so are the folders Windows keeps for itself (see
// IsWindowsOwnFolder). Each thread has at most one folder open for reading.
class TreeWalk {
  public:
    // Called on the thread that runs Walk, with the next files in order.
    using Sink = std::function<void(std::vector<FoundFile>&&)>;
    using Unread = std::function<void(const UnreadFolder&)>;

    // maxAhead: files read but not yet handed up, past which the readers read only the folder
    // the hand-up waits for. Without a bound, a reader that has gone into a later subtree while
    // an earlier folder is slow to read keeps going: measured, 200,000 files (40 MB) piled up.
    static constexpr size_t kMaxAhead = 16384;
    TreeWalk(const ExtMatcher& matcher, int threads, size_t maxAhead = kMaxAhead);

    // Returns when the whole tree is walked, or soon after stop becomes true.
    void Walk(const QByteArray& root, const Sink& sink, const Unread& unread, const std::atomic<bool>& stop);

    // One thread per core, at least two: a walk waits on the disk as much as on the processor.
    static int DefaultThreads();

  private:
    const ExtMatcher& matcher_;
    int threads_;
    size_t maxAhead_;
};
