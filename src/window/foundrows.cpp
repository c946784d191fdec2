#include "window/foundrows.h"

#include <algorithm>

void FoundRows::Append(std::vector<FoundFile>&& files) {
    for (const FoundFile& file : files) {
        paths_.insert(paths_.end(), file.path.begin(), file.path.end());
        ends_.push_back(paths_.size());
        bytes_.push_back(file.bytes);
    }
    ticks_.resize((bytes_.size() + 63) / 64, 0);
    files = {};
}

void FoundRows::Clear() {
    // Swapped out rather than cleared, so the memory of a million rows goes back at once.
    paths_ = {};
    ends_ = {};
    bytes_ = {};
    ticks_ = {};
}

void FoundRows::SetTicked(size_t i, bool ticked) {
    const uint64_t bit = uint64_t(1) << (i % 64);
    ticks_[i / 64] = ticked ? ticks_[i / 64] | bit : ticks_[i / 64] & ~bit;
}

void FoundRows::TickAll() {
    std::fill(ticks_.begin(), ticks_.end(), ~uint64_t(0));
    // Bits past the last row stay clear, so counts over whole words stay right.
    if (const size_t rest = Count() % 64) ticks_.back() = (uint64_t(1) << rest) - 1;
}
