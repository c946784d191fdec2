#pragma once
#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <utility>

#include "platform/paths.h"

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

// A folder opened for making entries in it and for flushing it.
Fd OpenWritableFolder(const QByteArray& path);
// 0 when nothing of that name is in the folder, EEXIST when anything is (a link included),
// another errno when the lookup itself fails.
int LookUp(int folder, const QByteArray& name);

struct Temp {
    QByteArray name;
    qint64 bytes = 0;
};
// Copies a regular file into a new hidden temporary in the folder, with the source's times,
// flushed to the device when asked. On any failure nothing is left behind.
std::optional<Temp> WriteTemp(const QByteArray& source, int folder, bool flush);
void RemoveTemp(int folder, const QByteArray& name);

enum class Move { Moved, Taken, Failed };
// Gives the temporary the final name unless that name is taken meanwhile.
Move MoveNoReplace(int folder, const QByteArray& temp, const QByteArray& name);

}  // namespace filestage
