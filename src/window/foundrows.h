#pragma once
#include <QByteArray>
#include <cstdint>
#include <string_view>
#include <vector>

#include "search/foundfile.h"

// Found files as a list holds them, a million at a time: every path packed end to end in one
// block, the sizes beside them, and one bit a row for its tick. No row has an allocation of
// its own.
class FoundRows {
  public:
    void Append(std::vector<FoundFile>&& files);
    void Clear();

    size_t Count() const { return bytes_.size(); }
    std::string_view PathView(size_t i) const { return {paths_.data() + ends_[i] - Length(i), size_t(Length(i))}; }
    QByteArray Path(size_t i) const { return QByteArray(PathView(i).data(), qsizetype(Length(i))); }
    qint64 Bytes(size_t i) const { return bytes_[i]; }
    bool Ticked(size_t i) const { return (ticks_[i / 64] >> (i % 64)) & 1; }
    void SetTicked(size_t i, bool ticked);
    void TickAll();

  private:
    uint64_t Length(size_t i) const { return ends_[i] - (i ? ends_[i - 1] : 0); }

    std::vector<char> paths_;
    std::vector<uint64_t> ends_;  // where each path ends in paths_
    std::vector<qint64> bytes_;
    std::vector<uint64_t> ticks_;
};
