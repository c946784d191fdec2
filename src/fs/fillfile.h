#pragma once
#include "fs/bytecopy.h"
#include "fs/sourcefile.h"

struct Filled {
    Failure failure;
    bool stopped = false;
};

// Fills a new, empty target file from the source: its bytes, then its times, then the flush
// when asked (else, for a large file, the start of its write-back, so the device works while
// the next file is read). A source that changed while it was read fails as SourceChanged.
Filled FillFile(const OpenedSource& source, int target, bool flush, const CopyControl& control);
