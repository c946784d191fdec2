#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

// A mounted filesystem on a drive a user can unplug, as UDisks2 reports it now.
struct RemovableFilesystem {
    QString blockObject;    // UDisks2 object path of its block device
    QByteArray mountPoint;  // first mount point, native bytes
    QString device;
    QString label;
    uint64_t size = 0;
};

// Asks UDisks2 on the system bus once (at most about a second). Empty when the bus or the
// service cannot be reached or answers with something unexpected.
QList<RemovableFilesystem> QueryRemovableFilesystems();
