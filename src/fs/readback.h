#pragma once
#include <QByteArray>

#include "fs/contenthash.h"
#include "fs/copyfailure.h"
#include "fs/copyroot.h"

// Reading back what was written from the device itself, not from the page cache: a stick that
// kept other bytes than it was given shows only there.

struct ReadBack {
    FileDigest digest;
    Failure failure;  // the read failed
};

// Reads the whole of an open, flushed file from its start, its cached pages dropped first.
ReadBack ReadBackWhole(int fd, qint64 expectedBytes);

// Whether an open, flushed file still holds what its digest was taken of: its size, and its
// first and last Fingerprint::kEndBytes as read from the device. Mismatch when it does not.
Failure CheckEnds(int fd, const FileDigest& expected);

// CheckEnds for the file of that name in the folder right below the root (the root itself when
// folder is empty). A file that no longer holds its bytes does not keep its name: it is removed,
// unless something else has taken the name meanwhile.
Failure RecheckNamed(const CopyRoot& root, const QByteArray& folder, const QByteArray& name,
                     const FileDigest& expected);
