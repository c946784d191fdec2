#pragma once
#include <QString>
#include <QStringList>

#include <expected>

#include "drives/buserror.h"
#include "drives/driveletters.h"
#include "drives/drives.h"
#include "drives/udisksjob.h"

class QDBusPendingCallWatcher;

// File system types a removable drive can be formatted with, as UDisks2 names them.
inline const QString kFat32Type = QStringLiteral("vfat");
inline const QString kExfatType = QStringLiteral("exfat");

// Asks UDisks2 which of some file system types it can make (Manager.CanFormat), without
// blocking the caller's event loop. Answered is emitted once.
class FormatTypesQuery : public UdisksJob {
    Q_OBJECT
  public:
    explicit FormatTypesQuery(QStringList types, QObject* parent = nullptr);
    void Start();

  signals:
    // The types the service can make, in the order asked: a type it gives no clear answer for
    // (an older service without CanFormat) is kept, one it says is not available is not. When
    // it did not answer a question in time, unanswered holds that error and the type is left out.
    void Answered(const QStringList& available, const BusError& unanswered);

  private:
    void OnAnswer(int i, QDBusPendingCallWatcher* call);

    QStringList types_;
    QList<bool> available_;
    BusError unanswered_;
    int left_ = 0;
};

struct FormatRequest {
    RemovableDrive drive;  // as the dialog was opened for it
    QString type;          // kFat32Type or kExfatType
    QString label;
    bool full = false;  // overwrite the whole device with zeros before making the file system
};

// The step of a format that went wrong.
enum class FormatStep {
    CheckDrive,  // the drive is no longer the one the request names (error set: UDisks2 did not say)
    ReadMounts,  // its mount points could not be read
    Unmount,     // it could not be unmounted (error empty: still mounted after every try)
    Format,      // the service refused or failed to make the file system
    MountAgain,  // the new file system was made but could not be mounted again
};

// Why a format did not end with the drive formatted and mounted again: plain values, worded by
// the window.
struct FormatFailure {
    FormatStep step = FormatStep::Format;
    BusError error;  // what the service said at that step, when it said anything

    bool operator==(const FormatFailure&) const = default;
};

// Formatted and mounted again, or why not.
using FormatResult = std::expected<void, FormatFailure>;

// The new file system was made: also when mounting it again failed.
inline bool Formatted(const FormatResult& result) { return result || result.error().step == FormatStep::MountAgain; }

// Formats one removable drive through UDisks2 without blocking the caller's event loop: checks
// that UDisks2 lists the drive just as the request names it (letter, block object, device and
// its number, file-system UUID, label and size), unmounts every mount point of its file system,
// formats it, and mounts it again (also when the format failed, as the old file system is often
// still whole). The letter is the one `letters` gives the drive listed then: the letters of the
// watcher that listed the drive, which must outlive the job. Finished is emitted once.
class DriveFormatJob : public UdisksJob {
    Q_OBJECT
  public:
    DriveFormatJob(FormatRequest request, const DriveLetters& letters, QObject* parent = nullptr);
    void Start();

  signals:
    void Finished(const FormatResult& result);

  private:
    void OnListed(QDBusPendingCallWatcher* call);
    void UnmountNext();
    void OnMountPoints(QDBusPendingCallWatcher* call);
    void Format();
    // Mounts the file system again, after the format or after a failed one.
    void MountAgain(const FormatResult& result);
    void Fail(FormatStep step, const BusError& error = {});

    FormatRequest request_;
    const DriveLetters& letters_;
};
