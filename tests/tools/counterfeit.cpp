/*
 * Models a counterfeit stick as one ring buffer of the real capacity. LayDown copies each write at
 * the running cursor and records in layout which device bytes hold which range of the file.
 * ReadBack overlays the device's present contents onto data read from the backing file, and Forget
 * and Cut drop or trim a file's records. deviceLock guards all of this state, and with no capacity
 * set each call returns at once.
 */
#include "counterfeit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// A run of a file's bytes and where it lies on the device.
struct Extent {
    int64_t fileOffset;
    int64_t length;
    int64_t deviceOffset;
};

std::mutex deviceLock;
char* device = nullptr;  // calloc'd: pages never written take no memory
int64_t deviceBytes = 0;
int64_t cursor = 0;
// Each file's runs in the order written: a later run covers an earlier one where they overlap.
std::unordered_map<ino_t, std::vector<Extent>> layout;

// Extends the last run when the new piece continues it both in the file and on the device: a run
// at file 0, device 100, length 50, then a piece at file 50, device 150, become one run of 100.
// After the cursor wraps, deviceOffset restarts at 0, so a new run begins.
void Record(std::vector<Extent>& runs, int64_t fileOffset, int64_t length, int64_t deviceOffset) {
    if (!runs.empty()) {
        Extent& last = runs.back();
        // A file written from start to end stays one run until the device goes round.
        if (last.fileOffset + last.length == fileOffset && last.deviceOffset + last.length == deviceOffset) {
            last.length += length;
            return;
        }
    }
    runs.push_back({fileOffset, length, deviceOffset});
}

}  // namespace

bool SetRealCapacity(uint64_t bytes) {
    // Zero leaves device null and deviceBytes 0, so Counterfeit stays false.
    if (bytes == 0) return true;
    device = static_cast<char*>(calloc(bytes, 1));
    deviceBytes = device ? int64_t(bytes) : 0;
    return device != nullptr;
}

bool Counterfeit() { return deviceBytes > 0; }

void LayDown(ino_t file, off_t offset, const char* data, size_t size) {
    if (!Counterfeit()) return;
    std::lock_guard<std::mutex> hold(deviceLock);
    std::vector<Extent>& runs = layout[file];
    int64_t at = offset;
    while (size > 0) {
        // A piece stops at the device's end, so a write that crosses the end is split and the rest
        // lands from offset 0 once cursor wraps.
        const size_t piece = size_t(std::min<int64_t>(int64_t(size), deviceBytes - cursor));
        memcpy(device + cursor, data, piece);
        Record(runs, at, int64_t(piece), cursor);
        cursor = (cursor + int64_t(piece)) % deviceBytes;
        at += int64_t(piece);
        data += piece;
        size -= piece;
    }
}

void ReadBack(ino_t file, off_t offset, char* buffer, size_t size) {
    if (!Counterfeit()) return;
    std::lock_guard<std::mutex> hold(deviceLock);
    const auto found = layout.find(file);
    if (found == layout.end()) return;
    const int64_t end = int64_t(offset) + int64_t(size);
    // Runs are walked in write order, so a later run's bytes overwrite an earlier one's where they
    // overlap.
    for (const Extent& run : found->second) {
        const int64_t first = std::max<int64_t>(run.fileOffset, offset);
        const int64_t last = std::min<int64_t>(run.fileOffset + run.length, end);
        if (first >= last) continue;
        memcpy(buffer + (first - offset), device + run.deviceOffset + (first - run.fileOffset), size_t(last - first));
    }
}

void Forget(ino_t file) {
    if (!Counterfeit()) return;
    std::lock_guard<std::mutex> hold(deviceLock);
    layout.erase(file);
}

void Cut(ino_t file, off_t size) {
    if (!Counterfeit()) return;
    std::lock_guard<std::mutex> hold(deviceLock);
    const auto found = layout.find(file);
    if (found == layout.end()) return;
    std::vector<Extent>& runs = found->second;
    // Runs that start at or past the new size go, and those that straddle it are trimmed to end at
    // size.
    std::erase_if(runs, [&](const Extent& run) { return run.fileOffset >= size; });
    for (Extent& run : runs) run.length = std::min<int64_t>(run.length, size - run.fileOffset);
}
