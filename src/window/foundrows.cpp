#include "window/foundrows.h"

#include <algorithm>
#include <cstring>

void FoundRows::Append(std::vector<FoundFile>&& files) {
    for (const FoundFile& file : files) {
        AppendPath(file.path);
        AppendEntry(file.bytes);
        totalBytes_ += file.bytes;
    }
    ticks_.resize((count_ + 63) / 64, 0);
    files = {};
}

// Blocks are left uninitialised: pages not yet written take no memory.
void FoundRows::AppendPath(const QByteArray& path) {
    for (qsizetype done = 0; done < path.size();) {
        const size_t offset = pathBytes_ % kPathBlockBytes;
        if (offset == 0) pathBlocks_.push_back(std::make_unique_for_overwrite<char[]>(kPathBlockBytes));
        const size_t piece = std::min(size_t(path.size() - done), kPathBlockBytes - offset);
        memcpy(pathBlocks_.back().get() + offset, path.constData() + done, piece);
        done += qsizetype(piece);
        pathBytes_ += piece;
    }
}

void FoundRows::AppendEntry(qint64 bytes) {
    if (count_ % kEntriesPerBlock == 0)
        entryBlocks_.push_back(std::make_unique_for_overwrite<Entry[]>(kEntriesPerBlock));
    entryBlocks_.back()[count_ % kEntriesPerBlock] = {pathBytes_, bytes};
    ++count_;
}

QByteArray FoundRows::Path(size_t i) const {
    const uint64_t begin = i ? At(i - 1).pathEnd : 0, end = At(i).pathEnd;
    QByteArray path(qsizetype(end - begin), Qt::Uninitialized);
    for (uint64_t at = begin; at < end;) {
        const size_t offset = at % kPathBlockBytes;
        const size_t piece = std::min<uint64_t>(end - at, kPathBlockBytes - offset);
        memcpy(path.data() + (at - begin), pathBlocks_[at / kPathBlockBytes].get() + offset, piece);
        at += piece;
    }
    return path;
}

void FoundRows::Clear() {
    // Swapped out rather than cleared, so the memory of a million rows goes back at once.
    pathBlocks_ = decltype(pathBlocks_)();
    entryBlocks_ = decltype(entryBlocks_)();
    pathBytes_ = 0;
    count_ = 0;
    ticks_ = {};
    totalBytes_ = 0;
    tickedBytes_ = 0;
}

void FoundRows::SetTicked(size_t i, bool ticked) {
    if (Ticked(i) == ticked) return;
    tickedBytes_ += ticked ? Bytes(i) : -Bytes(i);
    const uint64_t bit = uint64_t(1) << (i % 64);
    ticks_[i / 64] = ticked ? ticks_[i / 64] | bit : ticks_[i / 64] & ~bit;
}

void FoundRows::TickAll() {
    std::fill(ticks_.begin(), ticks_.end(), ~uint64_t(0));
    // Bits past the last row stay clear, so counts over whole words stay right.
    if (const size_t rest = Count() % 64) ticks_.back() = (uint64_t(1) << rest) - 1;
    tickedBytes_ = totalBytes_;
}
