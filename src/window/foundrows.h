#pragma once
#include <QByteArray>
#include <QHash>
#include <cstdint>
#include <memory>
#include <vector>

#include "search/foundfile.h"

// Found files as a list holds them, a million at a time: every path packed end to end, the
// sizes beside them, and one bit a row for its tick. No row has an allocation of its own.
//
// Paths and rows live in fixed-size blocks that never move: the list grows without copying
// what it holds, so while a search fills it, memory never holds the rows twice (a vector
// that doubles holds the old and the new copy at once while it moves).
class FoundRows {
  public:
    void Append(std::vector<FoundFile>&& files);
    void Clear();

    size_t Count() const { return count_; }
    QByteArray Path(size_t i) const;
    qint64 Bytes(size_t i) const { return At(i).bytes; }
    bool Ticked(size_t i) const { return (ticks_[i / 64] >> (i % 64)) & 1; }
    void SetTicked(size_t i, bool ticked);
    void TickAll();
    void UntickAll();
    // The bytes of every row, and of the ticked rows.
    qint64 TotalBytes() const { return totalBytes_; }
    qint64 TickedBytes() const { return tickedBytes_; }

    // What ticking or unticking a range changed: how many rows, and the sum of their sizes.
    struct TickChange {
        size_t rows = 0;
        qint64 bytes = 0;
    };
    // Sets the tick of rows [begin, end), a word of ticks at a time.
    TickChange SetTickedRange(size_t begin, size_t end, bool ticked);
    // How many of rows [begin, end) are ticked.
    size_t TickedIn(size_t begin, size_t end) const;

    // The rows of the folder that holds row i's file, as ranges [begin, end) in row order. A
    // folder's files come one after another; a folder found again (from a second searched place)
    // comes again in a second range.
    std::vector<std::pair<size_t, size_t>> FolderRanges(size_t i) const;

  private:
    struct Entry {
        uint64_t pathEnd;  // where the path ends in the stream of all paths
        qint64 bytes;
    };
    // A path may run on from one block into the next: no byte is left unused at a block's end.
    static constexpr size_t kPathBlockBytes = size_t(1) << 20;
    static constexpr size_t kEntriesPerBlock = size_t(1) << 15;  // 512 KiB

    const Entry& At(size_t i) const { return entryBlocks_[i / kEntriesPerBlock][i % kEntriesPerBlock]; }
    void AppendPath(const QByteArray& path);
    void AppendEntry(qint64 bytes);

    std::vector<std::unique_ptr<char[]>> pathBlocks_;
    std::vector<std::unique_ptr<Entry[]>> entryBlocks_;
    uint64_t pathBytes_ = 0;
    size_t count_ = 0;
    std::vector<uint64_t> ticks_;
    qint64 totalBytes_ = 0;
    qint64 tickedBytes_ = 0;

    // Rows come in runs of one folder: a run begins at each row whose folder differs from the
    // row before. A folder has an entry per run, not per row, so rows take no more room.
    struct Run {
        size_t begin;
        uint32_t folder;
    };
    void NoteFolder(const QByteArray& path);
    // The bits of rows [i, end) in i's word of ticks, and where the next word's rows begin.
    static uint64_t WordMask(size_t i, size_t end, size_t& next);
    size_t RunEnd(size_t run) const { return run + 1 < runs_.size() ? runs_[run + 1].begin : count_; }
    std::vector<Run> runs_;
    QHash<QByteArray, uint32_t> folderIds_;
    std::vector<std::vector<uint32_t>> runsOfFolder_;  // by folder id, the runs in row order
    QByteArray lastFolder_;
};
