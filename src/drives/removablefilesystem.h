#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// A mounted filesystem on a drive a user can unplug, as UDisks2 reports it now.
struct RemovableFilesystem {
    QString blockObject;        // UDisks2 object path of its block device
    QByteArray mountPoint;      // first mount point, native bytes
    QString device;             // "/dev/sdb1", ...
    QString label;              // file system label, may be empty
    uint64_t size = 0;          // bytes of the block device
    QString driveObject;        // UDisks2 object path of the drive the block sits on
    QString vendor;             // of the drive, may be empty
    QString model;              // of the drive, may be empty
    QString serial;             // of the drive (Drive.Serial), may be empty
    QString type;               // file system type ("vfat", "exfat", ...)
    QString uuid;               // file system UUID (Block.IdUUID), may be empty
    uint64_t deviceNumber = 0;  // the block device's number (Block.DeviceNumber)

    bool operator==(const RemovableFilesystem&) const = default;
};
