#pragma once
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <QtGlobal>

#include <optional>

#include "fs/contenthash.h"
#include "fs/copyfailure.h"
#include "fs/samefile.h"

enum class CopyOutcome { Copied, Present, Failed, Stopped };

struct CopyResult {
    CopyOutcome outcome = CopyOutcome::Failed;
    Failure failure;  // why, when Failed
};

// The very file a copy gave its name: another program that replaces it brings another inode,
// one that rewrites it in place moves its change time; a stick that loses data below the file
// system moves neither.
struct PlacedFile {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 bytes = 0;
    timespec changed{};

    static PlacedFile Of(const struct stat& info) {
        return {info.st_dev, info.st_ino, qint64(info.st_size), info.st_ctim};
    }
    bool Is(const struct stat& info) const {
        return SameFile(info, device, inode) && qint64(info.st_size) == bytes &&
               info.st_ctim.tv_sec == changed.tv_sec && info.st_ctim.tv_nsec == changed.tv_nsec;
    }
};

// What became of a file handed to a batch, once settled.
struct Settled {
    Settled() = default;
    Settled(quint64 tag, CopyOutcome outcome, Failure failure, std::optional<FileDigest> written = {},
            std::optional<Digest> headRead = {}, std::optional<PlacedFile> placed = {})
        : tag(tag), outcome(outcome), failure(failure), written(written), headRead(headRead), placed(placed) {}

    quint64 tag = 0;  // as given when the file was added
    CopyOutcome outcome = CopyOutcome::Failed;
    Failure failure;
    // What was written, when the file was read back from the device (or is to be, see
    // checkedAtEnd): Copied, it was found the same; Failed with Mismatch, it was not.
    std::optional<FileDigest> written;
    // Mismatch: the digest of the first bytes read back instead (another file's, on a stick
    // that laid later writes over earlier data).
    std::optional<Digest> headRead;
    // Copied and read back: the file as it was once named, so that only it is ever removed.
    std::optional<PlacedFile> placed;
    // Copied, flushed and named, but left to the caller's last pass to be read back (see
    // CopyBatch::Limits::endsReadAtEnd): until then it counts as copied on trust.
    bool checkedAtEnd = false;
};
