#pragma once
#include <QByteArray>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "fs/copyfailure.h"
#include "fs/filestage.h"

// Copying files without ever replacing or half-writing one: the bytes go into a hidden
// temporary file beside the target, are flushed to the device, and only then take the
// target's name, and only if that name is still free.

enum class CopyOutcome { Copied, Present, Failed, Stopped };

struct CopyResult {
    CopyOutcome outcome = CopyOutcome::Failed;
    Failure failure;  // why, when Failed
};

using CopyControl = filestage::StageControl;

// Anything of that name, a symbolic link (even a dangling one) included.
bool PathExists(const QByteArray& path);
// A real folder; a symbolic link is not followed.
bool IsFolder(const QByteArray& path);
// 0, or the errno of the failure.
int MakeFolder(const QByteArray& path);
// The device a path lies on (the link is followed); nullopt when it cannot be reached.
std::optional<dev_t> DeviceOf(const QByteArray& path);
// Removes the temporaries interrupted copies left in the folder (see RemoveStaleTemps).
int RemoveStaleTempsIn(const QByteArray& folder);

// Copies one file and makes it durable before returning. Present when anything of the
// target's name exists (a link is never written through); Failed and Stopped leave nothing.
CopyResult CopyIfAbsent(const QByteArray& source, const QByteArray& target, const CopyControl& control = {});

// Copies many files with one flush per file system instead of one per file. Add writes the
// bytes into a hidden temporary beside the target; settling flushes, moves every temporary
// into place without replacing anything, and flushes again, so that what it counts as
// copied is on the device. Settling runs on a thread of its own while the next files are
// written. When the batch ends, files being settled are finished and the temporaries not
// yet handed over are removed.
class CopyBatch {
  public:
    // A batch is due when it holds this many files or bytes, or its oldest file was written
    // this long ago. The age is also kept while a long file is written: files written
    // before it are settled between its chunks.
    struct Limits {
        int files = 1024;
        qint64 bytes = qint64(256) << 20;
        std::chrono::milliseconds age{2000};
    };
    struct Settled {
        quint64 tag = 0;  // as given to Add
        CopyOutcome outcome = CopyOutcome::Failed;
        Failure failure;
    };
    struct Tally {
        int copied = 0;
        int present = 0;
        int failed = 0;
    };

    CopyBatch();
    explicit CopyBatch(Limits limits, CopyControl control = {});
    ~CopyBatch();
    CopyBatch(const CopyBatch&) = delete;
    CopyBatch& operator=(const CopyBatch&) = delete;

    // Present when the target exists or an earlier Add of this batch claimed its name;
    // Failed when the temporary could not be written; Copied means waiting to be settled.
    // The first Add into a folder removes the temporaries interrupted copies left there.
    CopyResult Add(const QByteArray& source, const QByteArray& target, quint64 tag = 0);
    // Files written and not yet settled, the batch being settled included.
    int Pending() const;
    qint64 PendingBytes() const;
    bool Due() const;
    // When due, starts settling the pending files and returns at once; it waits only while
    // the files before them are still being settled.
    void SettleDue();
    // Settles every pending file before it returns.
    void Settle();
    // The files settled since the last call, in the order they were added; files still being
    // settled are not waited for.
    std::vector<Settled> TakeSettled();
    // Settle, then the tally of TakeSettled.
    Tally Commit();

  private:
    struct State;
    std::unique_ptr<State> state_;
};
