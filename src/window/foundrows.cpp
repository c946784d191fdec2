/*
 * Stores found files compactly: Append copies each path into 1 MiB path blocks and its end offset
 * and size into entry blocks, and notes where folder runs begin. Path reads a row's bytes back
 * between its own pathEnd and the previous row's. The tick methods keep one bit per row in ticks_
 * and keep tickedBytes_ in step with it. FolderRanges uses the runs to find every row of the same
 * folder. NoteFolder must run before AppendEntry, since it takes count_ as the index of the new
 * row.
 */
#include "window/foundrows.h"

#include <algorithm>
#include <bit>
#include <cstring>

void FoundRows::Append(std::vector<FoundFile>&& files) {
    for (const FoundFile& file : files) {
        NoteFolder(file.path);
        AppendPath(file.path);
        AppendEntry(file.bytes);
        totalBytes_ += file.bytes;
    }
    // Grown once per batch, rounded up to whole words (100 rows need 2); new words are zero, so
    // new rows start unticked.
    ticks_.resize((count_ + 63) / 64, 0);
    // Assigning empty releases the caller's vector now that its files are copied.
    files = {};
}

// Blocks are left uninitialised: pages not yet written take no memory.
void FoundRows::AppendPath(const QByteArray& path) {
    for (qsizetype done = 0; done < path.size();) {
        const size_t offset = pathBytes_ % kPathBlockBytes;
        if (offset == 0) pathBlocks_.push_back(std::make_unique_for_overwrite<char[]>(kPathBlockBytes));
        // A path that crosses a block end is split: with offset 1048570 and a 10-byte path, 6
        // bytes go here and 4 go into a new block.
        const size_t piece = std::min(size_t(path.size() - done), kPathBlockBytes - offset);
        memcpy(pathBlocks_.back().get() + offset, path.constData() + done, piece);
        done += qsizetype(piece);
        pathBytes_ += piece;
    }
}

void FoundRows::AppendEntry(qint64 bytes) {
    if (count_ % kEntriesPerBlock == 0)
        entryBlocks_.push_back(std::make_unique_for_overwrite<Entry[]>(kEntriesPerBlock));
    // pathBytes_ is read after AppendPath, so it is where this row's path ends.
    entryBlocks_.back()[count_ % kEntriesPerBlock] = {pathBytes_, bytes};
    ++count_;
}

QByteArray FoundRows::Path(size_t i) const {
    // Row 0 starts at offset 0; every other row starts where the previous row's path ended.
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
    runs_ = {};
    folderIds_ = {};
    runsOfFolder_ = {};
    lastFolder_ = {};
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

void FoundRows::UntickAll() {
    std::fill(ticks_.begin(), ticks_.end(), 0);
    tickedBytes_ = 0;
}

// Called before the row is added, so count_ is its index. Only a new run costs a look-up.
void FoundRows::NoteFolder(const QByteArray& path) {
    // A path with no '/' gives lastIndexOf -1, clamped to 0, so its folder is empty; "a/b/c.mp3"
    // gives "a/b".
    const QByteArrayView folder = QByteArrayView(path).first(std::max<qsizetype>(path.lastIndexOf('/'), 0));
    // A row in the same folder as the previous row extends the current run, with no hash look-up.
    if (!runs_.empty() && folder == lastFolder_) return;
    lastFolder_ = folder.toByteArray();
    auto known = folderIds_.constFind(lastFolder_);
    if (known == folderIds_.constEnd()) {
        known = folderIds_.insert(lastFolder_, uint32_t(runsOfFolder_.size()));
        runsOfFolder_.emplace_back();
    }
    runsOfFolder_[*known].push_back(uint32_t(runs_.size()));
    runs_.push_back({count_, *known});
}

uint64_t FoundRows::WordMask(size_t i, size_t end, size_t& next) {
    const size_t low = i % 64;
    const size_t high = std::min<size_t>(64, low + (end - i));
    next = i - low + high;
    // For i=60 and end=70: low 60, high 64, next 64, bits 60 to 63; then i=64 gives bits 0 to 5,
    // next 70.
    return (high == 64 ? ~uint64_t(0) : (uint64_t(1) << high) - 1) & ~((uint64_t(1) << low) - 1);
}

FoundRows::TickChange FoundRows::SetTickedRange(size_t begin, size_t end, bool ticked) {
    TickChange change;
    for (size_t i = begin, next = 0; i < end; i = next) {
        const uint64_t mask = WordMask(i, end, next);
        uint64_t& word = ticks_[i / 64];
        // Only rows whose tick differs from the wanted one are flipped and counted, so rows
        // already set add nothing.
        const uint64_t flips = (ticked ? ~word : word) & mask;
        // Clearing the lowest set bit each pass visits each flipped row once, to add its size.
        for (uint64_t rest = flips; rest; rest &= rest - 1)
            change.bytes += Bytes(i / 64 * 64 + size_t(std::countr_zero(rest)));
        change.rows += size_t(std::popcount(flips));
        word ^= flips;
    }
    tickedBytes_ += ticked ? change.bytes : -change.bytes;
    return change;
}

size_t FoundRows::TickedIn(size_t begin, size_t end) const {
    size_t ticked = 0;
    for (size_t i = begin, next = 0; i < end; i = next)
        ticked += size_t(std::popcount(ticks_[i / 64] & WordMask(i, end, next)));
    return ticked;
}

std::vector<std::pair<size_t, size_t>> FoundRows::FolderRanges(size_t i) const {
    std::vector<std::pair<size_t, size_t>> ranges;
    if (i >= count_) return ranges;
    // upper_bound finds the first run that starts after row i, and one back is the run holding i;
    // runs_ is non-empty here because i < count_.
    const auto run =
        std::upper_bound(runs_.begin(), runs_.end(), i, [](size_t row, const Run& r) { return row < r.begin; }) - 1;
    for (const uint32_t k : runsOfFolder_[run->folder]) ranges.emplace_back(runs_[k].begin, RunEnd(k));
    return ranges;
}
