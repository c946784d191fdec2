#pragma once
#include <QByteArray>
#include <sys/types.h>

#include <memory>
#include <optional>

// Copying files without ever replacing or half-writing one: the bytes go into a hidden
// temporary file beside the target, are flushed to the device, and only then take the
// target's name, and only if that name is still free.

enum class CopyOutcome { Copied, Present, Failed };

// Anything of that name, a symbolic link (even a dangling one) included.
bool PathExists(const QByteArray& path);
// A real folder; a symbolic link is not followed.
bool IsFolder(const QByteArray& path);
bool MakeFolder(const QByteArray& path);
// The device a path lies on (the link is followed); nullopt when it cannot be reached.
std::optional<dev_t> DeviceOf(const QByteArray& path);

// Copies one file and makes it durable before returning. Present when anything of the
// target's name exists (a link is never written through); Failed leaves nothing behind.
CopyOutcome CopyIfAbsent(const QByteArray& source, const QByteArray& target);

// Copies many files with one flush per file system instead of one per file. Add writes the
// bytes into a hidden temporary beside the target; Commit flushes, moves every temporary
// into place without replacing anything, and flushes again, so that what it counts as
// copied is on the device. Temporaries not committed are removed when the batch ends.
class CopyBatch {
  public:
    struct Tally {
        int copied = 0;
        int present = 0;
        int failed = 0;
    };

    CopyBatch();
    ~CopyBatch();
    CopyBatch(const CopyBatch&) = delete;
    CopyBatch& operator=(const CopyBatch&) = delete;

    // Present when the target exists or an earlier Add of this batch claimed its name;
    // Failed when the temporary could not be written; Copied means waiting for Commit.
    CopyOutcome Add(const QByteArray& source, const QByteArray& target);
    int Pending() const;
    qint64 PendingBytes() const;
    // Settles every pending file; the tally counts only those settled by this call.
    Tally Commit();

  private:
    struct State;
    std::unique_ptr<State> state_;
};
