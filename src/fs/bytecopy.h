#pragma once
#include <sys/types.h>
#include <QtGlobal>

#include <atomic>
#include <functional>

#include "fs/contenthash.h"
#include "fs/copyfailure.h"

// What a long copy is told and asked between chunks.
struct CopyControl {
    std::function<void(qint64 bytes)> progress;  // bytes just written
    const std::atomic<bool>* stop = nullptr;     // set: give up the file, leave nothing
    // Set: every byte read is added to it, so the bytes pass through Tarn (no in-kernel copy).
    Fingerprint* fingerprint = nullptr;
    // The file systems copied between (0: not known): an in-kernel copy refused between two is
    // not tried again between them. A FUSE target is written in large buffers of Tarn's own.
    dev_t fromDevice = 0;
    dev_t toDevice = 0;
    bool toFuse = false;
};

struct BytesCopied {
    qint64 bytes = 0;
    bool stopped = false;
    Failure failure;  // set when the copy failed
};

// Copies up to `expected` bytes from in to out (file positions at their start): in the kernel
// where it can (unless the bytes are fingerprinted or go to FUSE), else by reading and writing,
// in chunks that grow while they are quick.
BytesCopied CopyBytes(int in, int out, qint64 expected, const CopyControl& control);
