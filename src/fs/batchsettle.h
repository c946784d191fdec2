#pragma once
#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "fs/copyoutcome.h"
#include "fs/copyroot.h"
#include "fs/fd.h"
#include "fs/staging.h"

// Settling a batch of written files: their bytes flushed, then each given its name without
// replacing anything, in the order the files were added, then the names flushed. It runs on a
// thread of its own, so the next files are written while the device works.
namespace batchsettle {

// A written file waiting for its name.
struct Entry {
    QByteArray folder;  // below the root; empty: the root itself
    QByteArray name;
    QByteArray temp;  // its temporary in the staging folder; empty: written nameless (O_TMPFILE)
    // A nameless file, held open until it is named (readable when checked); for a temporary
    // to be checked, its descriptor from when it was flushed or read back.
    Fd file;
    quint64 tag = 0;
    std::optional<FileDigest> expected;  // set: read back before it takes its name
    bool checkedAtEnd = false;           // with expected: read back by the caller's last pass instead
};

struct Batch {
    std::vector<Entry> entries;
    bool last = false;       // no batch follows: its names are flushed at once
    bool flushEach = false;  // each file and folder is flushed on its own
    Staging* staging = nullptr;
};

// Settles every entry of the batch, adding what became of each file to `out` in the order the
// files were added. Copied means the file and its name are on the device, and for a file with
// an expected digest, that the device gave back its very bytes once they were flushed. Where the kernel
// writes the device, the names given are flushed with the next batch's files, or by
// FlushNames: until then the outcomes wait in `unconfirmed`. A root no longer where its path
// points, or a file system that fails to flush, fails the files.
// `flushed` is called once the batch's files are flushed, before they are read back and named.
void Settle(Batch& batch, const CopyRoot& root, std::vector<Settled>& unconfirmed, std::vector<Settled>& out,
            const std::function<void()>& flushed = {});
void FlushNames(const CopyRoot& root, std::vector<Settled>& unconfirmed, std::vector<Settled>& out);

// Settles one batch at a time on its own thread, started with the first batch. Names left
// waiting for a flush are flushed after `lateFlush` when no batch comes meanwhile, and when it
// ends.
class Settler {
  public:
    Settler(std::shared_ptr<const CopyRoot> root, std::chrono::milliseconds lateFlush)
        : root_(std::move(root)), lateFlush_(lateFlush) {}
    ~Settler();  // finishes the batch in hand and flushes the names given
    Settler(const Settler&) = delete;
    Settler& operator=(const Settler&) = delete;

    // The batch before must have been taken back.
    void Start(Batch batch);
    // Whether the batch given last is settled (and then forgotten); false when there is none,
    // or when it is still being settled and waiting was not asked for.
    bool Take(bool wait);
    // Waits until the files of the batch given last are flushed (or it is settled).
    void WaitFlushed();
    // What became of files since the last call, in the order they were added.
    std::vector<Settled> TakeSettled();
    // Files given to it whose outcome has not been taken yet.
    int Unsettled() const { return unsettled_.load(); }

  private:
    void Run();
    bool Due() const { return quit_ || (batch_ && !settled_); }

    std::shared_ptr<const CopyRoot> root_;
    std::chrono::milliseconds lateFlush_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Only the settling thread touches the batch while it is not settled, and `unconfirmed`.
    std::optional<Batch> batch_;
    std::vector<Settled> unconfirmed_;
    std::vector<Settled> out_;
    std::atomic<int> unsettled_ = 0;
    bool settled_ = false;
    bool flushed_ = false;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace batchsettle
