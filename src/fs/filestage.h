#pragma once
#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

#include "fs/copyfailure.h"
#include "text/paths.h"

// The steps the copy services share: a temporary written beside its target, then moved
// into place without replacing anything. The settings file's writer uses the path and
// folder helpers too.
namespace filestage {

// Owns a file descriptor and closes it at the end of its scope.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd();
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// A folder opened for making entries in it and for flushing it. A path longer than the
// system takes in one call is opened a component at a time.
Fd OpenWritableFolder(const QByteArray& path);
// 0 when nothing of that name is in the folder, EEXIST when anything is (a link included),
// another errno when the lookup itself fails.
int LookUp(int folder, const QByteArray& name);

// What a long copy is told and asked between chunks.
struct StageControl {
    std::function<void(qint64 bytes)> progress;  // bytes just written
    const std::atomic<bool>* stop = nullptr;     // set: give up the file, leave nothing
};

struct Temp {
    QByteArray name;
    qint64 bytes = 0;
};

struct Staged {
    std::optional<Temp> temp;  // set when the file was written
    Failure failure;           // why not, unless stopped
    bool stopped = false;
};

// A copy run's claim on a target folder. Its temporaries are named after it, and it holds a
// lock on a file of its own there while it lives, so another run can tell its temporaries
// from those a killed copy left behind.
class FolderClaim {
  public:
    // nullopt when the folder takes no new entries (error says why).
    static std::optional<FolderClaim> Take(int folder, int& error);
    FolderClaim(FolderClaim&& other) noexcept;
    FolderClaim& operator=(FolderClaim&& other) noexcept;
    ~FolderClaim();

    QByteArray NextTempName();

  private:
    FolderClaim(int folder, QByteArray id, Fd lock);

    int folder_;
    QByteArray id_;
    Fd lock_;
    quint64 next_ = 0;
};

// Removes, from the folder, the temporaries of copies no longer running: those whose run's
// lock is not held. Returns how many were removed.
int RemoveStaleTemps(int folder);

// Copies a regular file into a new temporary of the given name in the folder (see
// FolderClaim::NextTempName), with the source's times,
// flushed to the device when asked. The source must stay the same size and modification
// time throughout. On any failure, and when stopped, nothing is left behind.
Staged WriteTemp(const QByteArray& source, int folder, const QByteArray& tempName, bool flush,
                 const StageControl& control = {});
void RemoveTemp(int folder, const QByteArray& name);

enum class Move { Moved, Taken, Failed };
// Gives the temporary the final name unless that name is taken meanwhile; errno holds why
// when Failed.
Move MoveNoReplace(int folder, const QByteArray& temp, const QByteArray& name);

}  // namespace filestage
