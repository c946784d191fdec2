#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// Calls each(i) for every i below count, from up to `workers` threads at once (this one among
// them), each taking the next i as it is free, so reads of many small files keep a device's
// queue busy. Returns once all are done.
template <typename Each>
void ForEachTogether(size_t count, size_t workers, Each each) {
    std::atomic<size_t> next = 0;
    const auto work = [&] {
        for (size_t i = next++; i < count; i = next++) each(i);
    };
    std::vector<std::thread> others;
    for (size_t i = 1; i < std::min(workers, count); ++i) others.emplace_back(work);
    work();
    for (std::thread& other : others) other.join();
}
