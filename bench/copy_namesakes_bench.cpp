// Copies 1,000 files that all share one name and one size (differing only in their last bytes)
// onto a folder standing for a stick, and 1,000 files of the same sizes with names of their own,
// side by side, and prints the medians with their ranges and the ratio. Namesakes are told apart
// by a digest of each, read once, so the ratio stays near 1 whatever their number.
//   copy_namesakes_bench [work folder, default /var/tmp] [runs per side, default 3] [files, default 1000]

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "copy/copyjob.h"
#include "copy/copyplan.h"
#include "fs/filecopy.h"
#include "median.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr qint64 kBytes = 64 << 10;

// Each file in a folder of its own; namesakes all take one name.
std::vector<FoundFile> MakeSources(const fs::path& folder, int count, bool namesakes) {
    std::vector<FoundFile> files;
    for (int i = 0; i < count; ++i) {
        const fs::path dir = folder / ("cd" + std::to_string(i));
        fs::create_directories(dir);
        const fs::path path = dir / (namesakes ? std::string("track01.mp3") : "track" + std::to_string(i) + ".mp3");
        std::string content(size_t(kBytes), 'x');
        const std::string tail = std::to_string(i);
        content.replace(content.size() - tail.size(), tail.size(), tail);
        std::ofstream(path, std::ios::binary) << content;
        files.push_back({QByteArray::fromStdString(path.string()), kBytes});
    }
    return files;
}

double CopyOnce(const std::vector<FoundFile>& files, const fs::path& stick) {
    fs::remove_all(stick);
    fs::create_directories(stick);
    RemovableDrive drive;
    drive.letter = QChar('E');
    drive.mountPoint = QByteArray::fromStdString(stick.string());
    drive.mountDevice = *DeviceOf(drive.mountPoint);
    const auto start = Clock::now();
    CopyJob job(PlanDriveCopy(files, {drive}));
    job.Start();
    job.Wait();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (job.Report().Copied() != int(files.size())) std::exit((std::fprintf(stderr, "not every file copied\n"), 1));
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const fs::path work = fs::path(argc > 1 ? argv[1] : "/var/tmp") / "tarn-namesakes-bench";
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const int count = argc > 3 ? std::atoi(argv[3]) : 1000;
    fs::remove_all(work);
    const std::vector<FoundFile> namesakes = MakeSources(work / "namesakes", count, true);
    const std::vector<FoundFile> distinct = MakeSources(work / "distinct", count, false);
    std::vector<double> same, own;
    for (int run = 0; run < runs; ++run) {
        own.push_back(CopyOnce(distinct, work / "stick"));
        same.push_back(CopyOnce(namesakes, work / "stick"));
    }
    std::printf("%d files of 64 KiB, %d runs\n", count, runs);
    const auto line = [](const char* what, const std::vector<double>& times) {
        std::printf("%s %.3f s [%.3f-%.3f]\n", what, Median(times), *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()));
    };
    line("names of their own:", own);
    line("one name for all:  ", same);
    std::printf("ratio: %.2f (goal: at most 2)\n", Median(same) / Median(own));
    fs::remove_all(work);
    return 0;
}
