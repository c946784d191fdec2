// Copies onto sticks mounted through FUSE and prints medians with ranges, side by side in one
// run:
//   copy_sticks_bench [runs, default 3] [MiB, default 12]
//       the same files onto one slow stick and onto three at once, each stick a pass-through
//       capped at 4 MB/s writing and 20 MB/s reading, each file read back: three should take at
//       most 1.2 times as long as one;
//   copy_sticks_bench verify [runs, default 3] [MiB, default 12]
//       the same files onto a stick writing 4 MB/s and reading 20 MB/s (both on one clock), each
//       file read back from the stick, and without that check: at most 1.25 times as long;
//   copy_sticks_bench exfat [runs, default 3] [files, default 5000]
//       files of 16 KiB onto a fresh exFAT stick (exfat-fuse) by Tarn, and by `cp -n` into the
//       stick's mp3/ followed by `sync`: Tarn should take at most 1.1 times as long. Tarn is
//       timed without reading back, as `cp` does not, and once more reading each file back.

#include <QByteArray>
#include <QCoreApplication>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "copy/copyjob.h"
#include "fs/filecopy.h"
#include "median.h"
#include "support/fatimage.h"
#include "support/slowstick.h"
#include "support/tempfolder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr qint64 kRate = 4'000'000;
constexpr qint64 kReadRate = 20'000'000;

RemovableDrive DriveAt(const SlowStick& stick, char letter) {
    RemovableDrive drive;
    drive.letter = QChar(letter);
    drive.mountPoint = stick.Path();
    drive.mountDevice = DeviceOf(drive.mountPoint).value_or(0);
    return drive;
}

// The seconds Tarn takes to copy the files onto the drives, its checks included.
double TimeJob(const std::vector<FoundFile>& files, const std::vector<RemovableDrive>& drives, bool verify) {
    CopyPlan plan = PlanDriveCopy(files, drives);
    plan.verify = verify;
    const auto start = Clock::now();
    CopyJob job(plan);
    job.Start();
    job.Wait();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (job.Report().Failed() != 0) std::fprintf(stderr, "%d copies failed\n", job.Report().Failed());
    return seconds;
}

double TimeCopy(const std::vector<FoundFile>& files, int sticks, bool verify = true) {
    std::vector<std::unique_ptr<SlowStick>> mounted;
    std::vector<RemovableDrive> drives;
    for (int i = 0; i < sticks; ++i) {
        mounted.push_back(std::make_unique<SlowStick>(kRate, SlowStick::Options{.readBytesPerSecond = kReadRate}));
        if (!mounted.back()->Mounted()) std::exit((std::fprintf(stderr, "no slow stick\n"), 1));
        drives.push_back(DriveAt(*mounted.back(), char('D' + i)));
    }
    return TimeJob(files, drives, verify);
}

void Report(const char* what, const std::vector<double>& times) {
    const auto [low, high] = std::minmax_element(times.begin(), times.end());
    std::printf("%s %.2f s (%.2f-%.2f)", what, Median(times), *low, *high);
}

// A fresh exFAT stick for each copy, so neither side meets the other's files.
std::unique_ptr<FatImage> FreshExfat(int files) {
    auto image = std::make_unique<FatImage>(FatKind::Exfat, std::max<qint64>(qint64(files) * (32 << 10), 64 << 20));
    if (!image->Mounted()) std::exit((std::fprintf(stderr, "no exFAT stick: %s\n", qPrintable(image->Error())), 1));
    sync();
    return image;
}

double TimeTarnOnExfat(const std::vector<FoundFile>& files, bool verify) {
    const std::unique_ptr<FatImage> card = FreshExfat(int(files.size()));
    RemovableDrive drive;
    drive.letter = QChar('D');
    drive.mountPoint = card->Path();
    drive.mountDevice = DeviceOf(drive.mountPoint).value_or(0);
    return TimeJob(files, {drive}, verify);
}

double TimeCpOnExfat(const QByteArray& sources, int count) {
    const std::unique_ptr<FatImage> card = FreshExfat(count);
    const std::string command = "mkdir '" + card->Path().toStdString() + "/mp3' && cp -n -r -- '" +
                                sources.toStdString() + "'/. '" + card->Path().toStdString() + "/mp3/' && sync";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int BenchExfat(int runs, int count) {
    TempFolder sources;
    std::vector<FoundFile> files;
    const QByteArray content(16 << 10, 'x');
    for (int i = 0; i < count; ++i) {
        QByteArray bytes = content;
        bytes.replace(0, 8, QByteArray::number(i).rightJustified(8, '0'));
        const QByteArray name = "song" + QByteArray::number(i).rightJustified(5, '0') + ".mp3";
        sources.WriteFile(name, bytes);
        files.push_back({sources.Join(name), bytes.size()});
    }
    sync();
    std::vector<double> tarn, checked, cp;
    for (int run = 0; run < runs; ++run) {
        // Alternate which side goes first, so neither always meets the other's leftovers.
        if (run % 2 == 0) tarn.push_back(TimeTarnOnExfat(files, false));
        cp.push_back(TimeCpOnExfat(sources.Path(), count));
        if (run % 2 == 1) tarn.push_back(TimeTarnOnExfat(files, false));
        checked.push_back(TimeTarnOnExfat(files, true));
        std::printf("  run %d: tarn %.2f s, read back %.2f s, cp -n + sync %.2f s\n", run + 1, tarn.back(),
                    checked.back(), cp.back());
        std::fflush(stdout);
    }
    std::printf("%d files of 16 KiB onto a FUSE exFAT stick: ", count);
    Report("tarn", tarn);
    Report(", cp -n + sync", cp);
    std::printf(", ratio %.2f (goal <= 1.10); ", Median(tarn) / Median(cp));
    Report("tarn reading each file back", checked);
    std::printf(", ratio %.2f\n", Median(checked) / Median(cp));
    return 0;
}

int BenchVerify(int runs, const std::vector<FoundFile>& files, int mib) {
    std::vector<double> checked, unchecked;
    for (int run = 0; run < runs; ++run) {
        // Alternate which side goes first.
        if (run % 2 == 0) checked.push_back(TimeCopy(files, 1, true));
        unchecked.push_back(TimeCopy(files, 1, false));
        if (run % 2 == 1) checked.push_back(TimeCopy(files, 1, true));
        std::printf("  run %d: read back %.2f s, not read back %.2f s\n", run + 1, checked.back(), unchecked.back());
    }
    std::printf("%d MiB onto a stick writing 4 MB/s and reading 20 MB/s: ", mib);
    Report("read back", checked);
    Report(", not read back", unchecked);
    std::printf(", ratio %.2f (goal <= 1.25, floor 1.20)\n", Median(checked) / Median(unchecked));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes, also into a log file
    if (argc > 1 && std::string(argv[1]) == "exfat")
        return BenchExfat(argc > 2 ? std::max(1, std::atoi(argv[2])) : 3,
                          argc > 3 ? std::max(1, std::atoi(argv[3])) : 5000);
    const bool verify = argc > 1 && std::string(argv[1]) == "verify";
    if (verify) ++argv, --argc;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int mib = argc > 2 ? std::max(1, std::atoi(argv[2])) : 12;
    TempFolder sources;
    std::vector<FoundFile> files;
    for (int i = 0; i < mib / 2; ++i) {
        const QByteArray name = "song" + QByteArray::number(i) + ".mp3";
        sources.WriteFile(name, QByteArray(2 << 20, char('a' + i)));
        files.push_back({sources.Join(name), 2 << 20});
    }
    if (verify) return BenchVerify(runs, files, mib);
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
