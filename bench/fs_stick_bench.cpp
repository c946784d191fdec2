// What each of the slow stick's options costs, side by side with the plain pass-through in one
// run: a large file written and fsynced, then read back from the stick (its cached pages
// dropped), and many small files each written and fsynced; and how close the rates come to
// what they are set to. The sticks are backed by a tmpfs, so that the disk's own fsyncs do not
// hide what the pass-through costs.
//   fs_stick_bench [runs, default 5]

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "median.h"
#include "support/filefixtures.h"
#include "support/slowstick.h"
#include "support/tempfolder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr qint64 kMiB = 1 << 20;

double Seconds(const std::function<bool()>& work) {
    const auto start = Clock::now();
    if (!work()) std::exit((std::fprintf(stderr, "a step on the stick failed\n"), 1));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool WriteFile(const QByteArray& path, const QByteArray& content, qsizetype chunk) {
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (qsizetype done = 0; ok && done < content.size(); done += chunk)
        ok = write(fd, content.constData() + done, size_t(std::min(chunk, content.size() - done))) > 0;
    ok = fsync(fd) == 0 && ok;
    return close(fd) == 0 && ok;
}

// Reads the file from the stick, not from the page cache, as a read-back check does.
bool ReadBack(const QByteArray& path, qint64 expected) {
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    std::vector<char> buffer(kMiB);
    qint64 total = 0;
    for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;) total += n;
    close(fd);
    return total == expected;
}

struct Variant {
    const char* name;
    qint64 writeRate;
    SlowStick::Options options;
    std::vector<double> write{}, read{}, small{};
};

QString Text(const std::vector<double>& seconds) {
    const auto [low, high] = std::minmax_element(seconds.begin(), seconds.end());
    return QStringLiteral("%1 s [%2-%3]").arg(Median(seconds), 0, 'f', 3).arg(*low, 0, 'f', 3).arg(*high, 0, 'f', 3);
}

void Measure(Variant& v, const QByteArray& big, const QByteArray& small, int smallFiles) {
    TempFolder folder;
    TmpfsMount backing(folder.Path(), "size=256m");
    if (!backing.Mounted()) std::exit((std::fprintf(stderr, "cannot mount a tmpfs\n"), 1));
    SlowStick::Options options = v.options;
    options.backing = folder.Path();
    SlowStick stick(v.writeRate, options);
    if (!stick.Mounted()) std::exit((std::fprintf(stderr, "no stick: %s\n", qPrintable(stick.Error())), 1));
    const QByteArray path = stick.Path() + "/big.avi";
    v.write.push_back(Seconds([&] { return WriteFile(path, big, kMiB); }));
    v.read.push_back(Seconds([&] { return ReadBack(path, big.size()); }));
    v.small.push_back(Seconds([&] {
        bool ok = true;
        for (int i = 0; ok && i < smallFiles; ++i)
            ok = WriteFile(stick.Path() + "/s" + QByteArray::number(i) + ".mp3", small, small.size());
        return ok;
    }));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QByteArray big(64 * kMiB, 'b'), small(4096, 's');
    constexpr int smallFiles = 2000;
    std::vector<Variant> variants = {
        {"plain pass-through", 0, {}},
        {"journal", 0, {.journal = true}},
        {"wrong reads (every file)", 0, {.wrongReads = {{"*"}}}},
        {"counterfeit, holds 16 MiB", 0, {.capacityBytes = 1 << 30, .realCapacityBytes = 16 * kMiB}},
        {"keeps the page cache", 0, {.keepsCache = true}},
        {"4 MB/s writes, 20 MB/s reads", 4'000'000, {.readBytesPerSecond = 20'000'000}},
    };
    // The rated stick writes and reads less, so that a run stays short: its times are per MB.
    const QByteArray rated(8'000'000, 'r');
    for (int run = 0; run < runs; ++run) {
        for (Variant& v : variants) Measure(v, v.writeRate ? rated : big, small, v.writeRate ? 20 : smallFiles);
    }
    std::printf(
        "slow stick options, %d runs each (median [min-max]); 64 MiB written in 1 MiB writes and\n"
        "fsynced, then read back with its pages dropped; %d files of 4 KiB each written and fsynced;\n"
        "each stick backed by a tmpfs:\n",
        runs, smallFiles);
    for (const Variant& v : variants) {
        if (v.writeRate) continue;
        std::printf("  %-28s write %s  read %s  small files %s\n", v.name, qPrintable(Text(v.write)),
                    qPrintable(Text(v.read)), qPrintable(Text(v.small)));
    }
    for (const Variant& v : variants) {
        if (!v.writeRate) continue;
        std::printf(
            "  %-28s 8 MB written in %s (2.0 s at the rate less 0.1 s of credit), read back in %s "
            "(0.4 s at the rate)\n",
            v.name, qPrintable(Text(v.write)), qPrintable(Text(v.read)));
    }
    return 0;
}
