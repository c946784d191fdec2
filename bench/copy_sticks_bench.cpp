// Copies onto sticks mounted through FUSE and prints medians with ranges, side by side in one
// run:
//   copy_sticks_bench [runs, default 3] [MiB, default 12]
//       the same files onto one slow stick and onto three at once, each stick a pass-through
//       capped at 4 MB/s writing and 20 MB/s reading, each file read back: three should take at
//       most 1.2 times as long as one;
//   copy_sticks_bench verify [runs, default 3] [MiB, default 12]
//       the same files onto a stick writing 4 MB/s and reading 20 MB/s (both on one clock), each
//       file read back from the stick, and without that check: at most 1.25 times as long;
//   copy_sticks_bench exfat [runs, default 3] [files, default 5000] [KiB a file, default 16]
//       files onto a fresh exFAT stick (exfat-fuse) for each copy, by Tarn with read-back off
//       and on, and by peers that make each file durable as Tarn does: `cp -n -r` into the
//       stick's mp3/, then `sync` of each file and of the folder (an fsync each: a plain
//       `sync` sends nothing to a FUSE file system), and `rsync -rt --fsync`; with read-back
//       on, the cp peer followed by the copies' cached pages dropped and one `diff -rq`. Tarn
//       should take at most 1.1 times as long as the durable cp on 5,000 files of 16 KiB, and
//       1.05 times on 20 files of 20 MiB (`exfat 3 20 20480`).

#include <QByteArray>
#include <QCoreApplication>

#include <fcntl.h>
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
#include "sides.h"
#include "support/fatimage.h"
#include "support/filefixtures.h"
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

// A fresh exFAT stick for each copy, so no side meets another's files.
std::unique_ptr<FatImage> FreshExfat(int files, qint64 bytes) {
    const qint64 size = std::max<qint64>(qint64(files) * (bytes + (32 << 10)) * 11 / 10, 64 << 20);
    auto image = std::make_unique<FatImage>(FatKind::Exfat, size);
    if (!image->Mounted()) std::exit((std::fprintf(stderr, "no exFAT stick: %s\n", qPrintable(image->Error())), 1));
    sync();
    return image;
}

double TimeTarnOnExfat(const std::vector<FoundFile>& files, qint64 bytes, bool verify) {
    const std::unique_ptr<FatImage> card = FreshExfat(int(files.size()), bytes);
    RemovableDrive drive;
    drive.letter = QChar('D');
    drive.mountPoint = card->Path();
    drive.mountDevice = DeviceOf(drive.mountPoint).value_or(0);
    return TimeJob(files, {drive}, verify);
}

// The copies' cached pages dropped, so that reading them asks the stick.
void DropCached(const QByteArray& folder) {
    for (const QByteArray& name : EntryNames(folder)) {
        const int fd = open((folder + '/' + name).constData(), O_RDONLY);
        if (fd < 0) continue;
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

enum class Peer { Cp, Rsync, CpChecked };

double TimePeerOnExfat(Peer peer, const QByteArray& sources, int count, qint64 bytes) {
    const std::unique_ptr<FatImage> card = FreshExfat(count, bytes);
    const std::string from = "'" + sources.toStdString() + "'";
    const std::string mp3 = "'" + card->Path().toStdString() + "/mp3'";
    const std::string command = peer == Peer::Rsync ? "rsync -rt --fsync -- " + from + "/ " + mp3 + "/"
                                                    : "mkdir " + mp3 + " && cp -n -r -- " + from + "/. " + mp3 +
                                                          "/ && cd " + mp3 + " && sync -- * .";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    if (peer == Peer::CpChecked) {
        DropCached(card->Path() + "/mp3");
        const std::string diff = "diff -rq -- " + from + " " + mp3;
        if (std::system(diff.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", diff.c_str());
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int BenchExfat(int runs, int count, qint64 bytes) {
    TempFolder sources;
    std::vector<FoundFile> files;
    const QByteArray content(bytes, 'x');
    for (int i = 0; i < count; ++i) {
        QByteArray data = content;
        data.replace(0, 8, QByteArray::number(i).rightJustified(8, '0'));
        const QByteArray name = "song" + QByteArray::number(i).rightJustified(5, '0') + ".mp3";
        sources.WriteFile(name, data);
        files.push_back({sources.Join(name), data.size()});
    }
    sync();
    std::printf("%d files of %lld KiB onto a fresh FUSE exFAT stick each time; load %s\n", count,
                static_cast<long long>(bytes >> 10), LoadNow().c_str());
    const QByteArray from = sources.Path();
    std::vector<Side> sides = {
        {"tarn", [&] { return TimeTarnOnExfat(files, bytes, false); }},
        {"cp -n + fsync each", [&] { return TimePeerOnExfat(Peer::Cp, from, count, bytes); }},
        {"rsync -rt --fsync", [&] { return TimePeerOnExfat(Peer::Rsync, from, count, bytes); }},
        {"tarn, read back", [&] { return TimeTarnOnExfat(files, bytes, true); }},
        {"cp -n + fsync each + diff -rq", [&] { return TimePeerOnExfat(Peer::CpChecked, from, count, bytes); }},
    };
    RunInterleaved(sides, runs);
    for (const Side& side : sides) PrintSide(side);
    const double goal = bytes >= (qint64(1) << 20) ? 1.05 : 1.10;
    PrintRatio(sides[0], sides[1], goal);
    PrintRatio(sides[0], sides[2]);
    PrintRatio(sides[3], sides[1], goal);
    PrintRatio(sides[3], sides[4]);
    PrintRatio(sides[3], sides[0]);
    std::printf("  load at the end %s\n", LoadNow().c_str());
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
                          argc > 3 ? std::max(1, std::atoi(argv[3])) : 5000,
                          qint64(argc > 4 ? std::max(1, std::atoi(argv[4])) : 16) << 10);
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
