/*
 * Sums up how a copy onto a stick ended and appends that, with the drive's identity and the copy's
 * counts, to the copy record.
 */
#include "copy/stickrecord.h"

#include <algorithm>

namespace {
bool AnyFailed(const DestinationReport& report, FailKind kind) {
    return std::any_of(report.failed.begin(), report.failed.end(),
                       [kind](const NotCopied& failed) { return failed.failure.kind == kind; });
}
}  // namespace

// The likeliest cause first: a pulled stick fails every file after it, a full one the rest.
StickOutcome OutcomeOf(const DestinationReport& report) {
    // The checks run in a fixed order, so a report with several kinds of failure gets the first
    // outcome that matches. A counterfeit stick outranks every failure.
    if (report.counterfeit) return StickOutcome::Counterfeit;
    if (AnyFailed(report, FailKind::DriveGone)) return StickOutcome::Pulled;
    if (AnyFailed(report, FailKind::DiskFull) || AnyFailed(report, FailKind::NoRoom)) return StickOutcome::Full;
    if (AnyFailed(report, FailKind::StagingNotFolder)) return StickOutcome::StagingNotFolder;
    if (AnyFailed(report, FailKind::Mismatch)) return StickOutcome::Mismatch;
    // Any other failure, or several of mixed kinds not matched above.
    if (!report.failed.empty()) return StickOutcome::FilesFailed;
    // Stopped is reported only when no file failed.
    if (report.stopped) return StickOutcome::Stopped;
    return StickOutcome::Done;
}

int RecordStick(const QByteArray& folder, const RemovableDrive& drive, const DestinationReport& report) {
    StickRecord record;
    record.time = QDateTime::currentDateTime();
    record.letter = drive.letter;
    record.label = drive.label;
    record.uuid = drive.uuid;
    record.serial = drive.serial;
    record.model = drive.model;
    record.size = drive.size;
    record.copied = report.copied;
    record.present = int(report.present.size());
    record.failed = int(report.failed.size());
    record.verified = report.verified;
    record.outcome = OutcomeOf(report);
    // The append's result is returned as is: 0 or the errno.
    return AppendCopyRecord(folder, record);
}
