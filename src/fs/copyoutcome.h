#pragma once
#include <QtGlobal>

#include <optional>

#include "fs/contenthash.h"
#include "fs/copyfailure.h"

enum class CopyOutcome { Copied, Present, Failed, Stopped };

struct CopyResult {
    CopyOutcome outcome = CopyOutcome::Failed;
    Failure failure;  // why, when Failed
};

// What became of a file handed to a batch, once settled.
struct Settled {
    Settled() = default;
    Settled(quint64 tag, CopyOutcome outcome, Failure failure, std::optional<FileDigest> written = {},
            std::optional<Digest> headRead = {})
        : tag(tag), outcome(outcome), failure(failure), written(written), headRead(headRead) {}

    quint64 tag = 0;  // as given when the file was added
    CopyOutcome outcome = CopyOutcome::Failed;
    Failure failure;
    // What was written, when the file was read back from the device: Copied, it was found the
    // same; Failed with Mismatch, it was not.
    std::optional<FileDigest> written;
    // Mismatch: the digest of the first bytes read back instead (another file's, on a stick
    // that laid later writes over earlier data).
    std::optional<Digest> headRead;
};
