#include "fs/fdlimit.h"

#include <sys/resource.h>

#include <algorithm>

namespace {
// Descriptors kept for everything else: the program's own, and per destination its root,
// folders, staging place, lock, source and target.
constexpr long kReserved = 64;
constexpr long kPerDestination = 16;
constexpr long kMostPerBatch = 4096;
constexpr long kFewestPerBatch = 4;
}  // namespace

void RaiseOpenFileLimit() {
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

int OpenFilesPerBatch(int destinations) {
    rlimit limit;
    const long soft =
        getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? long(limit.rlim_cur) : long(1) << 20;
    const long count = std::max(1, destinations);
    const long spare = soft - kReserved - count * kPerDestination;
    return int(std::clamp(spare / (2 * count), kFewestPerBatch, kMostPerBatch));
}
