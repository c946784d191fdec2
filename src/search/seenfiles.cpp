#include "search/seenfiles.h"

#include <cstdint>

namespace {

constexpr size_t kFirstCells = 1024;  // a power of two, as every size after it

size_t CellOf(ino_t inode, size_t mask) {
    // Inode numbers come in runs; mixed, they spread over the table.
    uint64_t x = uint64_t(inode);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return size_t(x) & mask;
}

}  // namespace

bool SeenFiles::Insert(dev_t device, ino_t inode) {
    if (inode == 0) return true;
    return InsertInto(devices_[device], inode);
}

bool SeenFiles::InsertInto(Inodes& table, ino_t inode) {
    // At most three quarters full, so that a probe ends soon on a free cell.
    if (4 * (table.count + 1) > 3 * table.cells.size()) Grow(table);
    const size_t mask = table.cells.size() - 1;
    for (size_t i = CellOf(inode, mask);; i = (i + 1) & mask) {
        if (table.cells[i] == inode) return false;
        if (table.cells[i] != 0) continue;
        table.cells[i] = inode;
        ++table.count;
        return true;
    }
}

void SeenFiles::Grow(Inodes& table) {
    std::vector<ino_t> old = std::move(table.cells);
    table.cells.assign(old.empty() ? kFirstCells : 2 * old.size(), 0);
    table.count = 0;
    for (const ino_t inode : old)
        if (inode != 0) InsertInto(table, inode);
}
