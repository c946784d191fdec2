#pragma once
#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>

#include "drives/buserror.h"

class QDBusPendingCallWatcher;

// File system types a removable drive can be formatted with, as UDisks2 names them.
inline const QString kFat32Type = QStringLiteral("vfat");
inline const QString kExfatType = QStringLiteral("exfat");

// The types among `types` that the UDisks2 service says it can make (Manager.CanFormat).
// A type it does not answer for is kept: only a clear "not available" removes it.
QStringList AvailableFormatTypes(const QStringList& types);

struct FormatRequest {
    QChar letter;         // the drive letter the user chose
    QString blockObject;  // UDisks2 object of the block device shown to the user
    QString type;         // kFat32Type or kExfatType
    QString label;
    bool full = false;  // overwrite the whole device with zeros before making the file system
};

// The step of a format that went wrong.
enum class FormatStep {
    None,        // nothing did
    CheckDrive,  // the block device is no longer the removable drive of that letter
    ReadMounts,  // its mount points could not be read
    Unmount,     // it could not be unmounted (error empty: still mounted after every try)
    Format,      // the service refused or failed to make the file system
    MountAgain,  // the new file system was made but could not be mounted again
};

// How a format ended: plain values, worded by the window.
struct FormatResult {
    bool formatted = false;  // the new file system was made (also when mounting it again failed)
    FormatStep failedAt = FormatStep::None;
    BusError error;  // what the service said at that step, when it said anything
};

// Formats one removable drive through UDisks2 without blocking the caller's event loop:
// checks that the block device is still the removable drive of that letter, unmounts every
// mount point of its file system, formats it, and mounts it again (also when the format
// failed, as the old file system is often still whole). Finished is emitted once.
class DriveFormatJob : public QObject {
    Q_OBJECT
  public:
    explicit DriveFormatJob(FormatRequest request, QObject* parent = nullptr);
    void Start();

  signals:
    void Finished(const FormatResult& result);

  private:
    void UnmountNext();
    void Format();
    // Mounts the file system again, after the format or after a failed one.
    void MountAgain(const FormatResult& result);
    void Fail(FormatStep step, const BusError& error = {});
    QDBusPendingCallWatcher* Call(const QString& interface, const QString& method, const QVariantList& args,
                                  int timeoutMs);

    FormatRequest request_;
    int unmountsLeft_ = 0;
};
