#pragma once
#include <QByteArray>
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
    // The bytes of every row, and of the ticked rows.
    qint64 TotalBytes() const { return totalBytes_; }
    qint64 TickedBytes() const { return tickedBytes_; }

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
};
