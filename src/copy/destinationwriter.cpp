#include "copy/destinationwriter.h"

#include <QString>

#include <cerrno>
#include <cstring>
#include <map>
#include <unordered_map>

#include "fs/filecopy.h"
#include "copy/copylog.h"
#include "text/paths.h"

namespace {

class DestinationWriter {
  public:
    DestinationWriter(const CopyPlan& plan, const Destination& destination, CopyProgress& progress)
        : plan_(plan),
          destination_(destination),
          progress_(progress),
          batch_(CopyBatch::Limits{}, CopyControl{[this](qint64 bytes) { Advance(bytes); }, &progress.stop}) {
        report_.letter = destination.letter;
        report_.root = destination.root;
    }

    DestinationReport Run() {
        for (size_t i = 0; i < plan_.files.size() && !progress_.stop; ++i) {
            WriteFile(i);
            batch_.SettleDue();
            Collect();
        }
        // Files already whole in their temporaries are given their names, stopped or not.
        batch_.Settle();
        Collect();
        return std::move(report_);
    }

  private:
    struct Pending {
        QByteArray target;
        QByteArray key;
    };

    void Advance(qint64 bytes) {
        written_ += bytes;
        progress_.bytesDone.fetch_add(bytes, std::memory_order_relaxed);
    }

    // The rest of a file's bytes count as done once it is settled one way or another.
    void Done(const FoundFile& file) {
        if (file.bytes > written_) progress_.bytesDone.fetch_add(file.bytes - written_, std::memory_order_relaxed);
        progress_.filesDone.fetch_add(1, std::memory_order_relaxed);
    }

    void WriteFile(size_t index) {
        const FoundFile& file = plan_.files[index];
        written_ = 0;
        const TargetPath where = TargetOf(destination_, file.path);
        const QByteArray target = JoinPath(where.folder, where.name);
        progress_.SetTarget(target);
        if (const Failure failure = Check(file, where.folder)) {
            Fail(file.path, target, failure);
        } else {
            const CopyResult result = batch_.Add(file.path, target, index);
            if (result.outcome == CopyOutcome::Copied) pending_[index] = {target, KeyOf(target)};
            if (result.outcome == CopyOutcome::Copied) names_.emplace(KeyOf(target), index);
            if (result.outcome == CopyOutcome::Present) Skip(index, target);
            if (result.outcome == CopyOutcome::Failed) Fail(file.path, target, result.failure);
            if (result.outcome == CopyOutcome::Stopped) return;
        }
        Done(file);
    }

    // What rules the file out before a byte is written.
    Failure Check(const FoundFile& file, const QByteArray& folder) {
        if (destination_.root.isEmpty()) return {FailKind::Other, ENOENT};
        // A stick pulled out leaves its empty mount folder behind: nothing may go there.
        if (DriveGone()) return {FailKind::DriveGone, ENODEV};
        if (destination_.kind == FileSystemKind::Fat32 && TooLargeForFat32(file.bytes))
            return {FailKind::TooLargeForFat32, EFBIG};
        if (!destination_.drive) return {};
        return FolderReady(folder);
    }

    bool DriveGone() const {
        return destination_.drive && DeviceOf(destination_.root) != destination_.drive->mountDevice;
    }

    // The extension folder, made once; something else by its name (a file, or a link that
    // would lead off the drive) cannot take the file.
    Failure FolderReady(const QByteArray& folder) {
        auto known = folders_.find(folder);
        if (known == folders_.end()) {
            int error = PathExists(folder) ? 0 : MakeFolder(folder);
            if (error == 0 && !IsFolder(folder)) error = ENOTDIR;
            known = folders_.emplace(folder, error).first;
        }
        return known->second == 0 ? Failure{} : TargetFailure(known->second);
    }

    // Names compare as the file system compares them: FAT and exFAT ignore case.
    QByteArray KeyOf(const QByteArray& target) const {
        if (destination_.kind == FileSystemKind::Posix) return target;
        return QString::fromUtf8(target).toCaseFolded().toUtf8();
    }

    void Skip(size_t index, const QByteArray& target) {
        ++report_.present;
        const auto owner = names_.find(KeyOf(target));
        const QByteArray& source = plan_.files[index].path;
        if (owner != names_.end() && plan_.files[owner->second].path != source)
            report_.namesakes.push_back({source, target, plan_.files[owner->second].path});
    }

    void Fail(const QByteArray& source, const QByteArray& target, Failure failure) {
        // A stick pulled out mid-file fails whatever call was under way, mostly with EIO, which
        // an in-kernel copy cannot even place on the source or the target: the drive tells.
        if (failure.kind != FailKind::DriveGone && DriveGone()) failure.kind = FailKind::DriveGone;
        qCWarning(lcCopy).noquote() << "not copied:" << QString::fromLocal8Bit(source) << "to"
                                    << QString::fromLocal8Bit(target) << ":"
                                    << (failure.error ? QString::fromLocal8Bit(strerror(failure.error)) : QString())
                                    << int(failure.kind);
        report_.failed.push_back({source, target, failure});
    }

    void Collect() {
        for (const CopyBatch::Settled& settled : batch_.TakeSettled()) {
            const auto found = pending_.find(settled.tag);
            if (found == pending_.end()) continue;
            const QByteArray target = found->second.target;
            if (settled.outcome == CopyOutcome::Copied) ++report_.copied;
            const auto owner = names_.find(found->second.key);
            if (settled.outcome != CopyOutcome::Copied && owner != names_.end() && owner->second == settled.tag)
                names_.erase(owner);
            if (settled.outcome == CopyOutcome::Present) Skip(settled.tag, target);
            if (settled.outcome == CopyOutcome::Failed) Fail(plan_.files[settled.tag].path, target, settled.failure);
            pending_.erase(found);
        }
    }

    const CopyPlan& plan_;
    const Destination& destination_;
    CopyProgress& progress_;
    CopyBatch batch_;
    DestinationReport report_;
    qint64 written_ = 0;
    std::map<QByteArray, int> folders_;
    std::unordered_map<quint64, Pending> pending_;
    std::map<QByteArray, size_t> names_;  // names this copy took, to the file that took them
};

}  // namespace

DestinationReport WriteDestination(const CopyPlan& plan, const Destination& destination, CopyProgress& progress) {
    return DestinationWriter(plan, destination, progress).Run();
}
