// Copies the same files onto one slow stick and onto three at once, each stick a FUSE
// pass-through capped at 4 MB/s, and prints the times and their ratio.
//   copy_sticks_bench [runs, default 3] [MiB, default 12]

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "median.h"
#include "copy/copyjob.h"
#include "fs/filecopy.h"
#include "support/slowstick.h"
#include "support/tempfolder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr qint64 kRate = 4'000'000;

RemovableDrive DriveAt(const SlowStick& stick, char letter) {
    RemovableDrive drive;
    drive.letter = QChar(letter);
    drive.mountPoint = stick.Path();
    drive.mountDevice = DeviceOf(drive.mountPoint).value_or(0);
    return drive;
}

double TimeCopy(const std::vector<FoundFile>& files, int sticks) {
    std::vector<std::unique_ptr<SlowStick>> mounted;
    std::vector<RemovableDrive> drives;
    for (int i = 0; i < sticks; ++i) {
        mounted.push_back(std::make_unique<SlowStick>(kRate));
        if (!mounted.back()->Mounted()) std::exit((std::fprintf(stderr, "no slow stick\n"), 1));
        drives.push_back(DriveAt(*mounted.back(), char('D' + i)));
    }
    const auto start = Clock::now();
    CopyJob job(PlanDriveCopy(files, drives));
    job.Start();
    job.Wait();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (job.Report().Failed() != 0) std::fprintf(stderr, "%d copies failed\n", job.Report().Failed());
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int mib = argc > 2 ? std::max(1, std::atoi(argv[2])) : 12;
    TempFolder sources;
    std::vector<FoundFile> files;
    for (int i = 0; i < mib / 2; ++i) {
        const QByteArray name = "song" + QByteArray::number(i) + ".mp3";
        sources.WriteFile(name, QByteArray(2 << 20, char('a' + i)));
        files.push_back({sources.Join(name), 2 << 20});
    }
    std::vector<double> one, three;
    for (int run = 0; run < runs; ++run) {
        one.push_back(TimeCopy(files, 1));
        three.push_back(TimeCopy(files, 3));
        std::printf("  run %d: one stick %.2f s, three sticks %.2f s\n", run + 1, one.back(), three.back());
    }
    const auto [oneMin, oneMax] = std::minmax_element(one.begin(), one.end());
    const auto [threeMin, threeMax] = std::minmax_element(three.begin(), three.end());
    std::printf(
        "%d MiB at 4 MB/s: one stick %.2f s (%.2f-%.2f), three sticks %.2f s (%.2f-%.2f), ratio %.2f (goal <= 1.20)\n",
        mib, Median(one), *oneMin, *oneMax, Median(three), *threeMin, *threeMax, Median(three) / Median(one));
    return 0;
}
