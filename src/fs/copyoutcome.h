#pragma once
#include <QtGlobal>

#include "fs/copyfailure.h"

enum class CopyOutcome { Copied, Present, Failed, Stopped };

struct CopyResult {
    CopyOutcome outcome = CopyOutcome::Failed;
    Failure failure;  // why, when Failed
};

// What became of a file handed to a batch, once settled.
struct Settled {
    quint64 tag = 0;  // as given when the file was added
    CopyOutcome outcome = CopyOutcome::Failed;
    Failure failure;
};
