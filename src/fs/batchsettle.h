#pragma once
#include <QByteArray>
#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "fs/filecopy.h"

// Settling a batch of written temporaries: flush, move each into place without replacing
// anything, flush again. It runs on a thread of its own, so the next files are written while
// the disk works.
namespace batchsettle {

// A target folder as the settling sees it. The descriptor belongs to the batch's owner, who
// keeps it open and unchanged until the batch is taken back.
struct Folder {
    QByteArray path;
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    bool usable = true;
    int error = 0;  // why not usable
};

struct Entry {
    size_t folder = 0;  // index into Batch::folders
    QByteArray temp;
    QByteArray name;
    qint64 bytes = 0;
    quint64 tag = 0;
    bool moved = false;
    Failure failure;
};

struct Batch {
    std::vector<Folder> folders;
    std::vector<Entry> entries;
    std::vector<CopyBatch::Settled> settled;  // what became of the entries, in their order
};

// Settles every entry. A folder that is no longer where its path points (a stick pulled and
// another mounted there), or whose file system fails to flush, ends up unusable, and its
// files fail. Copied means the file and its name are on the device.
void Settle(Batch& batch);

// Settles one batch at a time on its own thread, started with the first batch.
class Settler {
  public:
    Settler() = default;
    ~Settler();  // finishes the batch in hand first
    Settler(const Settler&) = delete;
    Settler& operator=(const Settler&) = delete;

    // The batch before must have been taken back.
    void Start(Batch batch);
    // The batch given last, once settled; nullopt when there is none, or when it is still
    // being settled and waiting was not asked for.
    std::optional<Batch> Take(bool wait);

  private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    // Only the settling thread touches the batch while it is not settled.
    std::optional<Batch> batch_;
    bool settled_ = false;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace batchsettle
