#pragma once
#include <sys/types.h>
#include <QByteArray>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "fs/bytecopy.h"
#include "fs/copyoutcome.h"
#include "fs/copyroot.h"
#include "fs/sourcefile.h"

// Copying files without ever replacing or half-writing one: a file is written where no one
// sees it (nameless, or in Tarn's staging folder at the root), flushed to the device, and only
// then takes its name, and only if that name is still free.

// Anything of that name, a symbolic link (even a dangling one) included.
bool PathExists(const QByteArray& path);
// The device a path lies on (the link is followed); nullopt when it cannot be reached.
std::optional<dev_t> DeviceOf(const QByteArray& path);

// Copies many files onto one root with one flush per file system and batch instead of one per
// file (on FUSE, where such a flush reaches nothing, each file and folder is flushed on its
// own). Add writes a file where no one sees it; settling, on a thread of its own while the next
// files are written, flushes, gives the batch's files their names in the order they were added
// without replacing anything, and flushes again, so that what it counts as copied is on the
// device. A batch first clears what killed copies left in the root's staging folder; when it
// ends, files being settled are finished, the rest leave nothing, and so does the staging folder.
class CopyBatch {
  public:
    // A batch is due when it holds this many files (at most 256 where each file is flushed on
    // its own, see filecopybatch.cpp), bytes or open written files, or its oldest file was
    // written this long ago. The age is also kept while a long file is written: files written
    // before it are settled between its chunks.
    struct Limits {
        int files = 4096;
        qint64 bytes = qint64(256) << 20;
        std::chrono::milliseconds age{2000};
        int openFiles = 256;
        // Each file and then its folder flushed on its own (always so on FUSE), for a copy of
        // one file, where flushing the whole file system would cost more.
        bool flushEachFile = false;
        // Each file, once flushed, is read back from the device and compared with what was
        // read from its source before it takes its name (see Settled::written).
        bool verify = false;
        // With verify: the caller reads the first and last Fingerprint::kEndBytes of every
        // file again once all are written (RecheckNamed). A file no longer than
        // kWholeAtEndBytes is read whole there, after every write that could have been laid
        // over it, so it is not also read back before it is named (see Settled::checkedAtEnd).
        bool endsReadAtEnd = false;
    };

    explicit CopyBatch(std::shared_ptr<const CopyRoot> root);
    CopyBatch(std::shared_ptr<const CopyRoot> root, Limits limits, CopyControl control = {});
    ~CopyBatch();
    CopyBatch(const CopyBatch&) = delete;
    CopyBatch& operator=(const CopyBatch&) = delete;

    // Copies the source into the folder of that name right below the root (the root itself
    // when folder is empty), made if need be. Present when the name is taken there, or an
    // earlier Add of this batch took it; Failed when the file could not be written; Copied
    // means written and waiting to be settled. Nothing is made before the name is looked up.
    CopyResult Add(const SourceFile& source, const QByteArray& folder, const QByteArray& name, quint64 tag = 0);
    // No more files go into that folder: its descriptor can go.
    void Release(const QByteArray& folder);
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
    // The bytes of what killed copies had left in the staging folder, cleared when the batch began.
    qint64 Cleared() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
