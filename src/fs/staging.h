#pragma once
#include <QByteArray>

#include <expected>
#include <memory>
#include <mutex>
#include <set>

#include "fs/copyfailure.h"
#include "fs/copyroot.h"
#include "fs/fd.h"

// A copy run's place in Tarn's own hidden folder at a destination root, "<root>/.tarn-staging",
// where files are written before they take their names where the file system cannot write
// them nameless. Nothing of Tarn's lives in the folders the files go to, so a FAT folder holds
// its files in the order they were given their names, with no holes a later name could take.
// While the run lives it holds a lock on "<run>.lock" there, so another run can tell its
// temporaries from those of a copy that was killed.
class Staging {
  public:
    // Takes a place there, making the folder if need be. A ".tarn-staging" that is a link, or
    // not a folder, or on another device, is never written into: StagingNotFolder, EXDEV.
    static std::expected<std::unique_ptr<Staging>, Failure> Open(std::shared_ptr<const CopyRoot> root);
    // Removes the temporaries still here, the lock, and the folder if no other run uses it.
    ~Staging();
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    int fd() const { return folder_.get(); }
    // Made by the writer, and gone or removed by the settler: these may be called from both.
    QByteArray NextTemp();
    // The temporary is gone (it took its name, or was never made): nothing to remove at the end.
    void Gone(const QByteArray& temp);
    void Remove(const QByteArray& temp);

  private:
    Staging(std::shared_ptr<const CopyRoot> root, Fd folder, QByteArray run, Fd lock);

    std::shared_ptr<const CopyRoot> root_;
    Fd folder_;
    QByteArray run_;
    Fd lock_;
    std::mutex mutex_;
    quint64 next_ = 0;
    std::set<QByteArray> temps_;  // made and not yet gone
};

// Removes from the root's staging folder what copies no longer running left there: the
// temporaries and locks of runs whose lock no live run holds, and temporaries whose run has no
// lock at all; then the folder, if that leaves it empty. Only regular files of exactly Tarn's
// form are removed; nothing outside the staging folder is touched. Returns the bytes of the
// temporaries removed.
qint64 ClearAbandoned(const CopyRoot& root);
// The bytes ClearAbandoned would free at the folder of that path now: room a copy has, since
// it clears them before it writes.
qint64 AbandonedBytes(const QByteArray& rootPath);
