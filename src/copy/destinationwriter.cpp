#include "copy/destinationwriter.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "copy/copylog.h"
#include "copy/targetnames.h"
#include "fs/fdlimit.h"
#include "fs/filecopy.h"
#include "fs/readback.h"
#include "text/paths.h"

namespace {

class DestinationWriter {
  public:
    DestinationWriter(const CopyPlan& plan, const Destination& destination, CopyProgress& progress,
                      DestinationProgress& own, SourceComparisons& comparisons, Mp3Conversions* conversions)
        : plan_(plan),
          destination_(destination),
          progress_(progress),
          own_(own),
          conversions_(conversions),
          files_(conversions ? conversions->Written() : plan.files),
          names_(plan, files_, destination, QuestionsOnDisk(destination.kind), comparisons),
          tellFolders_(destination.drive && (plan.layout == DriveLayout::ByAlbum || FilesPerFolder(plan) > 0)) {
        report_.letter = destination.letter;
        report_.root = destination.root;
        if (destination.drive) report_.label = destination.drive->label;
    }

    DestinationReport Run() {
        OpenRoot();
        const std::vector<size_t> lastInGroup = LastFileOfEachGroup();
        for (size_t i = 0; i < plan_.files.size() && !progress_.stop; ++i) {
            WriteFile(i);
            if (!batch_) continue;
            if (lastInGroup[i] == i) MoveOn(names_.Folders().GroupOf(i), {});
            batch_->SettleDue();
            Collect();
        }
        // Files already whole are given their names, stopped or not.
        if (batch_) {
            batch_->Settle();
            Collect();
            // Only a drive can be a counterfeit that lays later files over earlier ones. Once
            // stopped, only the files no one read back yet are.
            if (destination_.drive) RecheckEnds(progress_.stop);
            NameCounterfeit();
        }
        LogLeftOut();
        report_.stopped = Accounted() < plan_.files.size();
        return std::move(report_);
    }

  private:
    struct Pending {
        QByteArray target;
        TargetName named;
    };
    // A file read back right when it was written, and where it is.
    struct Checked {
        size_t index;
        QByteArray target;
        TargetPath where;
        FileDigest digest;
        std::optional<PlacedFile> placed;
        bool onlyAtEnd;  // not read back yet
    };

    // The root, opened once: a drive's must still be the device it was listed with.
    void OpenRoot() {
        if (destination_.root.isEmpty()) return;
        std::optional<dev_t> device;
        if (destination_.drive) device = destination_.drive->mountDevice;
        std::expected<std::shared_ptr<const CopyRoot>, Failure> opened = CopyRoot::Open(destination_.root, device);
        if (!opened) {
            rootFailure_ = opened.error();
            return;
        }
        CopyBatch::Limits limits;
        limits.openFiles = OpenFilesPerBatch(plan_.toFolder ? 1 : int(plan_.drives.size()));
        limits.verify = plan_.verify;
        limits.endsReadAtEnd = plan_.verify && destination_.drive.has_value();
        root_ = *opened;
        batch_ = std::make_unique<CopyBatch>(std::move(*opened), limits,
                                             CopyControl{[this](qint64 bytes) { Advance(bytes); }, &progress_.stop});
        report_.cleared = batch_->Cleared();
    }

    // For each file, the index of the last file of its group (see TargetFolders): the descriptor
    // of the group's folder can go once that one is written.
    std::vector<size_t> LastFileOfEachGroup() {
        std::unordered_map<QByteArray, size_t> last;
        for (size_t i = 0; i < plan_.files.size(); ++i) last[names_.Folders().GroupOf(i)] = i;
        std::vector<size_t> lastOf;
        for (size_t i = 0; i < plan_.files.size(); ++i) lastOf.push_back(last[names_.Folders().GroupOf(i)]);
        return lastOf;
    }

    // A group's files go on in another folder (none: the group is done), so no more go into the
    // one before, and its descriptor can go.
    void MoveOn(const QByteArray& group, const QByteArray& below) {
        QByteArray& current = writingIn_[group];
        if (!current.isEmpty() && current != below) batch_->Release(current);
        current = below;
    }

    // Where the copied files went, kept where that is more than one folder per extension.
    void CountIn(const QByteArray& below, int files) {
        if (!tellFolders_) return;
        auto folder = std::find_if(report_.folders.begin(), report_.folders.end(),
                                   [&](const FolderFilled& filled) { return filled.folder == below; });
        if (folder == report_.folders.end()) folder = report_.folders.insert(folder, {below, 0});
        folder->files += files;
    }

    void Advance(qint64 bytes) {
        written_ += bytes;
        progress_.bytesDone.fetch_add(bytes, std::memory_order_relaxed);
        own_.bytesDone.fetch_add(bytes, std::memory_order_relaxed);
    }

    // The rest of a file's bytes count as done once it is settled one way or another.
    void Done(const FoundFile& file) {
        if (file.bytes > written_) {
            progress_.bytesDone.fetch_add(file.bytes - written_, std::memory_order_relaxed);
            own_.bytesDone.fetch_add(file.bytes - written_, std::memory_order_relaxed);
        }
        progress_.filesDone.fetch_add(1, std::memory_order_relaxed);
        own_.filesDone.fetch_add(1, std::memory_order_relaxed);
    }

    void WriteFile(size_t index) {
        written_ = 0;
        const Failure unconverted = AwaitMp3(index);
        if (progress_.stop) return;
        const FoundFile& file = files_[index];
        const TargetPath where = names_.Tentative(index);
        const QByteArray target = JoinPath(where.folder, where.name);
        progress_.SetTarget(target);
        if (const Failure failure = unconverted ? unconverted : Check(file)) {
            Fail(plan_.files[index].path, target, failure);
        } else if (!Write(index, names_.Name(index))) {
            return;
        }
        Done(plan_.files[index]);
    }

    // The file's MP3, when it is written as one: its row says so while it waits.
    Failure AwaitMp3(size_t index) {
        if (!conversions_ || !conversions_->Converts(index)) return {};
        own_.converting = !conversions_->Ready(index);
        const Failure failure = conversions_->Await(index);
        own_.converting = false;
        return failure;
    }

    // False when stopped before the file was whole.
    bool Write(size_t index, const TargetName& named) {
        const QByteArray target = JoinPath(named.target.folder, named.target.name);
        if (named.kind == TargetName::Kind::Duplicate) {
            const auto known = outcomes_.find(named.duplicateOf);
            if (known != outcomes_.end())
                RecordDuplicate(index, named.duplicateOf, target, known->second);
            else
                duplicates_[named.duplicateOf].push_back(index);  // told once that one is settled
            return true;
        }
        if (named.kind == TargetName::Kind::Present) {
            Record(index, target, named, {CopyOutcome::Present, {}});
            return true;
        }
        progress_.SetTarget(target);
        const FoundFile& file = files_[index];
        MoveOn(names_.Folders().GroupOf(index), named.target.below);
        const CopyResult result = batch_->Add({file.path, file.bytes}, named.target.below, named.target.name, index);
        if (result.outcome == CopyOutcome::Stopped) return false;
        if (result.outcome == CopyOutcome::Copied)
            pending_[index] = {target, named};
        else
            Record(index, target, named, result);
        return true;
    }

    // What rules the file out before a byte is written.
    Failure Check(const FoundFile& file) const {
        if (destination_.root.isEmpty()) return {FailKind::Other, ENOENT};
        // A stick pulled out leaves its empty mount folder behind: nothing may go there.
        if (DriveGone()) return {FailKind::DriveGone, ENODEV};
        if (destination_.kind == FileSystemKind::Fat32 && TooLargeForFat32(file.bytes))
            return {FailKind::TooLargeForFat32, EFBIG};
        if (!rootFailure_ && full_ && !Fits(file)) return {FailKind::NoRoom, ENOSPC};
        return rootFailure_;
    }

    // Once the drive said it is full, a file is tried only when the room left can take it.
    bool Fits(const FoundFile& file) const {
        const std::optional<qint64> free = root_ ? root_->FreeBytes() : std::nullopt;
        return !free || file.bytes <= *free;
    }

    bool DriveGone() const {
        return destination_.drive && DeviceOf(destination_.root) != destination_.drive->mountDevice;
    }

    // What became of a file, and so of the files of this copy that duplicate it.
    void Record(size_t index, const QByteArray& target, const TargetName& named, const CopyResult& result) {
        const QByteArray& source = plan_.files[index].path;
        if (result.outcome == CopyOutcome::Copied) {
            ++report_.copied;
            CountIn(named.target.below, 1);
            if (named.refusedCharacter || named.sameNameAs || named.nameOnDestination)
                report_.renamed.push_back({source, target, named.refusedCharacter,
                                           named.sameNameAs ? plan_.files[*named.sameNameAs].path : QByteArray(),
                                           named.nameOnDestination});
        }
        if (result.outcome == CopyOutcome::Present) report_.present.push_back({source, target});
        if (result.outcome == CopyOutcome::Failed) Fail(source, target, result.failure);
        outcomes_.emplace(index, result);
        const auto waiting = duplicates_.find(index);
        if (waiting == duplicates_.end()) return;
        for (const size_t duplicate : waiting->second) RecordDuplicate(duplicate, index, target, result);
        duplicates_.erase(waiting);
    }

    // A duplicate shares the outcome of the file it duplicates, failure and reason included:
    // it is never passed over in silence.
    void RecordDuplicate(size_t index, size_t original, const QByteArray& target, const CopyResult& result) {
        const QByteArray& source = plan_.files[index].path;
        if (result.outcome == CopyOutcome::Copied)
            report_.duplicates.push_back({source, target, plan_.files[original].path});
        if (result.outcome == CopyOutcome::Present) report_.present.push_back({source, target});
        if (result.outcome == CopyOutcome::Failed) Fail(source, target, result.failure);
    }

    void Fail(const QByteArray& source, const QByteArray& target, Failure failure) {
        // A stick pulled out mid-file fails whatever call was under way, mostly with EIO, which
        // an in-kernel copy cannot even place on the source or the target: the drive tells.
        if (failure.kind != FailKind::DriveGone && DriveGone()) failure.kind = FailKind::DriveGone;
        if (failure.kind == FailKind::DiskFull) full_ = true;
        report_.failed.push_back({source, target, failure});
        // The files a full drive was spared are logged once, at the end.
        if (failure.kind == FailKind::NoRoom) return;
        qCWarning(lcCopy).noquote() << "not copied:" << QString::fromLocal8Bit(source) << "to"
                                    << QString::fromLocal8Bit(target) << ":" << FailKindName(failure.kind)
                                    << (failure.error ? QString::fromLocal8Bit(strerror(failure.error)) : QString());
    }

    // Files of the plan that ended one way or another; a stop leaves the rest untried.
    size_t Accounted() const {
        return size_t(report_.copied) + report_.failed.size() + report_.present.size() + report_.duplicates.size();
    }

    void LogLeftOut() const {
        const auto leftOut = std::count_if(report_.failed.begin(), report_.failed.end(), [](const NotCopied& failed) {
            return failed.failure.kind == FailKind::NoRoom;
        });
        if (leftOut)
            qCWarning(lcCopy).noquote() << "not tried:" << leftOut
                                        << "files larger than the room left on the full drive"
                                        << QString::fromLocal8Bit(destination_.root);
    }

    void Collect() {
        for (const Settled& settled : batch_->TakeSettled()) {
            const auto found = pending_.find(settled.tag);
            if (found == pending_.end()) continue;
            Record(settled.tag, found->second.target, found->second.named, {settled.outcome, settled.failure});
            if (settled.written) heads_.push_back(settled.written->head);
            if (settled.outcome == CopyOutcome::Copied && settled.written) {
                ++report_.verified;
                checked_.push_back({settled.tag, found->second.target, found->second.named.target, *settled.written,
                                    settled.placed, settled.checkedAtEnd});
            }
            if (settled.headRead && settled.written && *settled.headRead != settled.written->head)
                readInstead_.push_back(*settled.headRead);
            pending_.erase(found);
        }
    }

    // The second pass: the first and last bytes of every file checked, read once more now
    // that all are written (the whole of a small file, read here only). A file that lost them
    // leaves its name and counts as failed; one another program changed meanwhile stays as
    // that program left it, and fails as changed.
    void RecheckEnds(bool onlyUnread) {
        if (onlyUnread) std::erase_if(checked_, [](const Checked& file) { return !file.onlyAtEnd; });
        std::vector<NamedCheck> again;
        for (const Checked& file : checked_)
            again.push_back({file.where.below, file.where.name, file.digest, file.placed});
        const std::vector<Recheck> rechecked = RecheckNamed(*root_, again);
        for (size_t i = 0; i < checked_.size(); ++i) {
            const Checked& file = checked_[i];
            const Recheck& recheck = rechecked[i];
            const FailKind kind = recheck.failure.kind;
            // A file read back only here that cannot be read now was never verified: it fails with
            // why, and stays as written.
            const bool unread = file.onlyAtEnd && kind != FailKind::None;
            if (kind != FailKind::Mismatch && kind != FailKind::ChangedElsewhere && !unread) continue;
            if (kind == FailKind::Mismatch && recheck.headRead && *recheck.headRead != file.digest.head)
                readInstead_.push_back(*recheck.headRead);
            --report_.copied;
            --report_.verified;
            CountIn(file.where.below, -1);
            const QByteArray& source = plan_.files[file.index].path;
            std::erase_if(report_.renamed, [&](const Renamed& renamed) { return renamed.source == source; });
            Fail(source, file.target, recheck.failure);
            FailDuplicatesOf(source, recheck.failure);
        }
    }

    // Files written once for several lose that one file with it.
    void FailDuplicatesOf(const QByteArray& source, const Failure& failure) {
        std::vector<Duplicate> lost;
        std::erase_if(report_.duplicates, [&](const Duplicate& duplicate) {
            if (duplicate.writtenFrom != source) return false;
            lost.push_back(duplicate);
            return true;
        });
        for (const Duplicate& duplicate : lost) Fail(duplicate.source, duplicate.target, failure);
    }

    // A file that read back as the start of another file of this copy was overwritten by it:
    // the stick holds less than it claims. Other wrong bytes say only that it reads wrong.
    void NameCounterfeit() {
        for (const Digest& read : readInstead_)
            if (std::find(heads_.begin(), heads_.end(), read) != heads_.end()) report_.counterfeit = true;
    }

    const CopyPlan& plan_;
    const Destination& destination_;
    CopyProgress& progress_;
    DestinationProgress& own_;
    Mp3Conversions* conversions_;
    const std::vector<FoundFile>& files_;  // as written: a converted song's MP3 in its place
    TargetNames names_;
    std::shared_ptr<const CopyRoot> root_;
    std::vector<Checked> checked_;
    std::vector<Digest> heads_;        // of every file written and read back
    std::vector<Digest> readInstead_;  // the starts read back where a file's own should have been
    Failure rootFailure_;
    std::unique_ptr<CopyBatch> batch_;  // none when the root could not be opened
    bool tellFolders_;
    std::unordered_map<QByteArray, QByteArray> writingIn_;  // each group, to the folder its files go into now
    DestinationReport report_;
    bool full_ = false;  // the drive reported it is full
    qint64 written_ = 0;
    std::unordered_map<quint64, Pending> pending_;
    std::unordered_map<size_t, CopyResult> outcomes_;             // what became of each file that took a name
    std::unordered_map<size_t, std::vector<size_t>> duplicates_;  // a file being settled, to those duplicating it
};

}  // namespace

DestinationReport WriteDestination(const CopyPlan& plan, const Destination& destination, CopyProgress& progress,
                                   DestinationProgress& own, SourceComparisons& comparisons,
                                   Mp3Conversions* conversions) {
    return DestinationWriter(plan, destination, progress, own, comparisons, conversions).Run();
}
