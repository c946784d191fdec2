#include "copy/copyrun.h"

#include "platform/filecopy.h"
#include "platform/paths.h"

namespace {

// Files are flushed to the device a batch at a time: one flush per file system for many
// small files costs far less than one per file, and a batch is still small enough that the
// files of a long copy reach their names as it goes.
constexpr int kBatchFiles = 1024;
constexpr qint64 kBatchBytes = qint64(256) << 20;

class CopyRun {
  public:
    CopyRun(const CopyPlan& plan, const CopyHooks& hooks) : plan_(plan), hooks_(hooks) {}

    int Run() {
        qint64 copied = 0;
        int done = 0;
        for (const FoundFile& file : plan_.files) {
            CopyOneResult(file);
            if (batch_.Pending() >= kBatchFiles || batch_.PendingBytes() >= kBatchBytes) Settle();
            copied += file.bytes;
            hooks_.progress(copied, ++done);
        }
        Settle();
        return failed_;
    }

  private:
    void CopyOneResult(const FoundFile& file) {
        const QByteArray name = FileNameOf(file.path);
        if (plan_.toFolder) {
            if (plan_.folder)
                Put(file.path, JoinPath(*plan_.folder, name));
            else
                ++failed_;
            return;
        }
        for (const RemovableDrive& drive : plan_.drives) {
            hooks_.yield();
            CopyToDrive(drive, file.path, name);
        }
    }

    void CopyToDrive(const RemovableDrive& drive, const QByteArray& source, const QByteArray& name) {
        // A stick pulled out leaves its empty mount folder behind: nothing may go there.
        if (DeviceOf(drive.mountPoint) != drive.mountDevice) {
            ++failed_;
            return;
        }
        const QByteArray folder = JoinPath(drive.mountPoint, ExtensionOf(name));
        if (!PathExists(folder)) MakeFolder(folder);
        const QByteArray target = JoinPath(folder, name);
        hooks_.status(target);
        // Something else by the folder's name (a file, or a link that would lead off the
        // drive) cannot take the file.
        if (!IsFolder(folder)) {
            ++failed_;
            return;
        }
        Put(source, target);
    }

    void Put(const QByteArray& source, const QByteArray& target) {
        if (batch_.Add(source, target).outcome == CopyOutcome::Failed) ++failed_;
    }

    void Settle() { failed_ += batch_.Commit().failed; }

    const CopyPlan& plan_;
    const CopyHooks& hooks_;
    CopyBatch batch_;
    int failed_ = 0;
};

}  // namespace

int RunCopy(const CopyPlan& plan, const CopyHooks& hooks) { return CopyRun(plan, hooks).Run(); }
