#pragma once
#include <QByteArray>
#include <QList>
#include <ctime>

// Real file-system situations for tests, and what tests read back from the disk.

// A tmpfs mounted on a folder for the life of the object (tests run as root), to stand for
// a small, full or read-only disk, or a stick that goes away. Mounted() is false where this
// machine does not allow mounting.
class TmpfsMount {
  public:
    TmpfsMount(const QByteArray& folder, const QByteArray& options, bool readOnly = false);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool Mounted() const { return mounted_; }
    // Detaches it now, as a stick pulled out; the folder beneath shows again.
    void Unmount();

  private:
    QByteArray folder_;
    bool mounted_ = false;
};

// A file's whole content, the path taken as bytes (QFile would mangle a name that is not UTF-8).
QByteArray ReadBytes(const QByteArray& path);
// The names in a folder as its file system lists them, hidden ones included, without "." and
// ".."; empty when it cannot be read.
QList<QByteArray> ListedNames(const QByteArray& folder);
// The same, sorted.
QList<QByteArray> EntryNames(const QByteArray& folder);
void SetModTime(const QByteArray& path, time_t seconds);
time_t ModTime(const QByteArray& path);  // of the entry itself (a link is not followed); -1 when absent
