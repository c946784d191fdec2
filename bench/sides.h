#pragma once
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "median.h"

// The sides of a comparison timed in one run: each side once a run, in an order that turns
// with each run, so that no side always meets another's leftovers, and the machine's load.
struct Side {
    Side(std::string name, std::function<double()> time) : name(std::move(name)), time(std::move(time)) {}

    std::string name;
    std::function<double()> time;  // seconds
    std::vector<double> seconds;
};

// The load average over 1, 5 and 15 minutes, as uptime prints it.
inline std::string LoadNow() {
    double load[3] = {};
    if (getloadavg(load, 3) != 3) return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

inline void RunInterleaved(std::vector<Side>& sides, int runs) {
    for (int run = 0; run < runs; ++run) {
        std::printf("  run %d:", run + 1);
        for (size_t i = 0; i < sides.size(); ++i) {
            Side& side = sides[(i + size_t(run)) % sides.size()];
            side.seconds.push_back(side.time());
            std::printf(" %s %.3f s;", side.name.c_str(), side.seconds.back());
        }
        std::printf(" load %s\n", LoadNow().c_str());
        std::fflush(stdout);
    }
}

inline void PrintSide(const Side& side) {
    const auto [low, high] = std::minmax_element(side.seconds.begin(), side.seconds.end());
    std::printf("  %-36s median %8.3f s  (%.3f-%.3f)\n", side.name.c_str(), Median(side.seconds), *low, *high);
}

// The ratio of the medians, with the goal it is held to when there is one.
inline void PrintRatio(const Side& a, const Side& b, double goal = 0) {
    std::printf("  %s / %s: %.2f", a.name.c_str(), b.name.c_str(), Median(a.seconds) / Median(b.seconds));
    if (goal > 0) std::printf(" (goal <= %.2f)", goal);
    std::printf("\n");
}
