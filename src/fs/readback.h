#pragma once
#include <QByteArray>

#include <cstddef>
#include <expected>
#include <optional>
#include <vector>

#include "fs/contenthash.h"
#include "fs/copyfailure.h"
#include "fs/copyoutcome.h"
#include "fs/copyroot.h"

// Reading back what was written from the device itself, not from the page cache: a stick that
// kept other bytes than it was given shows only there.

// Files read back at once: enough to keep a device's queue busy, few enough for two cores.
constexpr size_t kReadersAtOnce = 4;

// Reads the whole of an open, flushed file from its start, its cached pages dropped first: the
// digest of what it holds, or why the read failed.
std::expected<FileDigest, Failure> ReadBackWhole(int fd, qint64 expectedBytes);

// A file no longer than this is read whole by the last check (CheckEnds), and only there: with
// its ends, the kernel's read-ahead brings in the whole of such a file in one request anyway,
// so reading it back before it is named as well would read it twice.
constexpr qint64 kWholeAtEndBytes = qint64(64) << 10;

// Whether an open, flushed file still holds what its digest was taken of: its size, and its
// first and last Fingerprint::kEndBytes as read from the device (all of it, for a file no longer
// than kWholeAtEndBytes). Mismatch when it does not; headRead then gets the digest of the first
// bytes read, where they were read.
Failure CheckEnds(int fd, const FileDigest& expected, std::optional<Digest>* headRead = nullptr);

struct Recheck {
    Failure failure;
    std::optional<Digest> headRead;  // Mismatch: the digest of the first bytes read instead
};

// A file to read again once every file of the copy is written.
struct NamedCheck {
    QByteArray folder;  // right below the root; empty: the root itself
    QByteArray name;
    FileDigest expected;
    std::optional<PlacedFile> placed;  // the file as it was named
};

// CheckEnds for each file under its name, the results in the order the files were given. A file
// that no longer holds its bytes leaves its name only while it is the very file placed there,
// as placed: a stick that lost the data below the file system gives Mismatch. Another file under
// the name, or the file rewritten in place, is another program's doing and stays:
// ChangedElsewhere. Each folder is opened once; its files are read in the order of their inodes
// (on the file systems at hand, near the order their data was laid down; asking the device's
// own map would cost a call a file), by several readers at once, so the device has reads queued.
std::vector<Recheck> RecheckNamed(const CopyRoot& root, const std::vector<NamedCheck>& files);
