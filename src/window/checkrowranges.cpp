/*
 * Every span is split in two: the leading rows of rows_ (folders, drives) are walked one by one,
 * and the part past them goes to found_ with indices shifted down by rows_.size(). ticked_ is kept
 * in step with both parts, and each change sends one dataChanged.
 */
#include <algorithm>

#include "window/checkrowmodel.h"

// Ticks of many rows at once: a range the user marks, a folder's files, or every row. Found
// files are ticked a word of 64 rows at a time, so a folder of 100,000 costs what select-all does.

double CheckRowModel::SetTickedRange(int first, int last, bool ticked) {
    // Swapped, then clamped to the list: first -3, last 5 over 3 rows gives 0..2; an empty list
    // leaves last at -1 and returns 0.
    if (first > last) std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, Count() - 1);
    if (first > last) return 0;
    for (int i = first; i <= last && i < int(rows_.size()); ++i) {
        if (rows_[size_t(i)].ticked == ticked) continue;
        rows_[size_t(i)].ticked = ticked;
        ticked_ += ticked ? 1 : -1;
    }
    double bytes = 0;
    if (last >= int(rows_.size())) {
        // With 2 plain rows, first 1 and last 4 tick plain row 1 and found rows [0, 3); a first
        // among plain rows clamps to found row 0.
        const size_t begin = size_t(std::max<qsizetype>(FoundAt(first), 0));
        const FoundRows::TickChange change = found_.SetTickedRange(begin, size_t(FoundAt(last)) + 1, ticked);
        ticked_ += ticked ? int(change.rows) : -int(change.rows);
        bytes = ticked ? double(change.bytes) : -double(change.bytes);
    }
    // The signal spans the whole range, rows that did not change included.
    emit dataChanged(index(first), index(last), {Qt::CheckStateRole});
    return bytes;
}

int CheckRowModel::TickedIn(int first, int last) const {
    int ticked = 0;
    for (int i = first; i <= last && i < int(rows_.size()); ++i) ticked += rows_[size_t(i)].ticked ? 1 : 0;
    if (last < int(rows_.size())) return ticked;
    // Same split as SetTickedRange: the found part's end is exclusive, hence the +1.
    return ticked + int(found_.TickedIn(size_t(std::max<qsizetype>(FoundAt(first), 0)), size_t(FoundAt(last)) + 1));
}

void CheckRowModel::UntickAll() {
    if (Count() == 0) return;
    for (CheckRow& row : rows_) row.ticked = false;
    found_.UntickAll();
    ticked_ = 0;
    emit dataChanged(index(0), index(Count() - 1), {Qt::CheckStateRole});
}

std::vector<std::pair<int, int>> CheckRowModel::FolderRows(int i) const {
    std::vector<std::pair<int, int>> rows;
    // Out-of-range and plain rows give no ranges.
    const qsizetype at = i < 0 || i >= Count() ? -1 : FoundAt(i);
    if (at < 0) return rows;
    const int offset = int(rows_.size());
    for (const auto& [begin, end] : found_.FolderRanges(size_t(at)))
        rows.emplace_back(offset + int(begin), offset + int(end) - 1);
    return rows;
}
