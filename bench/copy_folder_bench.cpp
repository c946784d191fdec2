// Copies sets of files into a category folder on the same disk, the way Tarn does, and the
// same files with `cp -n` followed by `sync`, side by side in one run, and prints the medians
// with their ranges and the ratios.
//   copy_folder_bench [work folder on a real disk, default /var/tmp] [runs per side, default 3]
//                     [set...: only those]
// Sets: large, 1 GiB in 10 files; small, 5,000 files of 200 KiB; tiny, 50,000 files of 4 KiB;
// many, 50,000 files of 1 KiB; most, 200,000 files of 1 KiB (with "many", whether the time
// grows in step with the count). The two largest-file sets are also copied once with every
// file flushed on its own, to show what the batches save. The sources are kept for the next
// run when TARN_BENCH_KEEP is set; with TARN_BENCH_TARN_ONLY set, only Tarn is timed (for profiling). Tarn copies
// without reading back, as `cp -n` does, except in the sets large-checked and small-checked (the files of large and
// small): there Tarn reads each file back, and the peer is `cp -n`, `sync`, the page cache of both sides dropped, then
// `cmp` of every file.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "copy/copyjob.h"
#include "copy/copyplan.h"
#include "fs/filecopy.h"
#include "median.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct FileSet {
    const char* name;
    int count;
    qint64 bytes;
    double goal;                  // Tarn's median time over the peer's, at most
    bool checked = false;         // Tarn reads back; the peer compares every file after dropping the cache
    const char* files = nullptr;  // the sources of that set, when not its own
};

struct Timings {
    std::vector<double> tarn;
    std::vector<double> cp;
};

// Bytes that no file system could shrink or share.
void WriteFile(const fs::path& path, qint64 size, quint64 seed) {
    std::vector<quint64> block(1 << 17);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::exit((std::perror(path.c_str()), 1));
    quint64 x = seed * 0x9e3779b97f4a7c15ull + 1;
    for (qint64 left = size; left > 0;) {
        for (quint64& word : block) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            word = x;
        }
        const size_t chunk = size_t(std::min<qint64>(left, qint64(block.size() * sizeof(quint64))));
        if (write(fd, block.data(), chunk) != ssize_t(chunk)) std::exit((std::perror("write"), 1));
        left -= qint64(chunk);
    }
    close(fd);
}

std::vector<FoundFile> MakeSources(const fs::path& folder, const FileSet& set) {
    fs::create_directories(folder);
    std::vector<FoundFile> files;
    for (int i = 0; i < set.count; ++i) {
        const fs::path path = folder / ("file" + std::to_string(i) + ".mp3");
        if (!fs::exists(path) || qint64(fs::file_size(path)) != set.bytes) WriteFile(path, set.bytes, quint64(i + 1));
        files.push_back({QByteArray::fromStdString(path.string()), set.bytes});
    }
    return files;
}

void Run(const char* command) {
    const int status = std::system(command);
    if (status != 0) std::fprintf(stderr, "failed (%d): %s\n", status, command);
}

// An empty target, with the removal of the last one already on the disk.
void FreshTarget(const fs::path& target) {
    fs::remove_all(target);
    sync();
    fs::create_directories(target);
    sync();
}

double TimeTarn(const std::vector<FoundFile>& files, const fs::path& target, bool verify) {
    FreshTarget(target);
    CopyPlan plan = PlanFolderCopy(files, QByteArray::fromStdString(target.string()));
    plan.verify = verify;
    const auto start = Clock::now();
    CopyJob job(plan);
    job.Start();
    job.Wait();
    const int failed = job.Report().Failed();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (failed != 0) std::fprintf(stderr, "%d copies failed\n", failed);
    return seconds;
}

// For comparison: each file flushed on its own, as a copy without batches would.
double TimeOneByOne(const std::vector<FoundFile>& files, const fs::path& target) {
    FreshTarget(target);
    const QByteArray folder = QByteArray::fromStdString(target.string());
    const auto start = Clock::now();
    const RootOpening opening = CopyRoot::Open(folder, std::nullopt);
    if (!opening.root) return 0;
    CopyBatch::Limits limits;
    limits.flushEachFile = true;
    CopyBatch batch(opening.root, limits);
    for (const FoundFile& file : files) {
        batch.Add({file.path, file.bytes}, {}, file.path.mid(file.path.lastIndexOf('/') + 1));
        batch.Settle();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double TimeCp(const fs::path& source, const fs::path& target) {
    FreshTarget(target);
    const std::string command = "cp -n -r -- '" + source.string() + "'/. '" + target.string() + "'/ && sync";
    const auto start = Clock::now();
    Run(command.c_str());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// cp -n, sync, the cached pages of both sides dropped (by fadvise, so that nothing else running
// loses its cache), then each file compared with its copy.
double TimeCpChecked(const fs::path& source, const fs::path& target) {
    FreshTarget(target);
    const std::string from = "'" + source.string() + "'";
    const std::string to = "'" + target.string() + "'";
    const std::string drop = R"(python3 -c 'import os, sys
for d in sys.argv[1:]:
    for n in os.listdir(d):
        f = os.open(os.path.join(d, n), os.O_RDONLY)
        os.posix_fadvise(f, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(f)' )";
    const std::string command = "cp -n -r -- " + from + "/. " + to + "/ && sync && " + drop + from + " " + to +
                                " && cd " + from + " && for f in *; do cmp -s -- \"$f\" " + to +
                                "/\"$f\" || exit 1; done";
    const auto start = Clock::now();
    Run(command.c_str());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Timings Bench(const fs::path& work, const FileSet& set, int runs) {
    const fs::path source = work / (std::string("source-") + (set.files ? set.files : set.name));
    const fs::path target = work / "target";
    std::printf("%s: %d files of %lld bytes\n", set.name, set.count, static_cast<long long>(set.bytes));
    const std::vector<FoundFile> files = MakeSources(source, set);
    sync();
    TimeTarn(files, target, false);  // warm the cache of the sources for both sides
    const auto timeTarn = [&] { return TimeTarn(files, target, set.checked); };
    const bool tarnOnly = std::getenv("TARN_BENCH_TARN_ONLY") != nullptr;  // for profiling Tarn alone
    const auto timeCp = [&] {
        if (tarnOnly) return 1.0;
        return set.checked ? TimeCpChecked(source, target) : TimeCp(source, target);
    };
    const char* peer = set.checked ? "cp -n + sync + drop cache + cmp" : "cp -n + sync";
    std::vector<double> tarn, cp;
    for (int run = 0; run < runs; ++run) {
        // Alternate which side goes first, so neither always meets the other's leftovers.
        if (run % 2 == 0) {
            tarn.push_back(timeTarn());
            cp.push_back(timeCp());
        } else {
            cp.push_back(timeCp());
            tarn.push_back(timeTarn());
        }
        std::printf("  run %d: tarn %.3f s, %s %.3f s\n", run + 1, tarn.back(), peer, cp.back());
    }
    const auto [tarnLow, tarnHigh] = std::minmax_element(tarn.begin(), tarn.end());
    const auto [cpLow, cpHigh] = std::minmax_element(cp.begin(), cp.end());
    std::printf("  median (range): tarn %.3f s (%.3f-%.3f), %s %.3f s (%.3f-%.3f)\n", Median(tarn), *tarnLow, *tarnHigh,
                peer, Median(cp), *cpLow, *cpHigh);
    std::printf("  ratio of medians %.2f (goal <= %.2f)\n", Median(tarn) / Median(cp), set.goal);
    if (set.count <= 5000 && !set.checked) {
        const double single = TimeOneByOne(files, target);
        std::printf("  each file flushed on its own (not used): %.3f s, ratio %.2f\n", single, single / Median(cp));
    }
    fs::remove_all(target);
    if (!std::getenv("TARN_BENCH_KEEP")) fs::remove_all(source);
    std::fflush(stdout);
    return {tarn, cp};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes, also into a log file
    const fs::path base = argc > 1 ? argv[1] : "/var/tmp";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    struct statfs info;
    if (statfs(base.c_str(), &info) == 0 && info.f_type == 0x01021994)
        std::fprintf(stderr, "%s is a tmpfs: choose a folder on a real disk\n", base.c_str());
    const fs::path work = base / "tarn-copy-bench";
    fs::create_directories(work);
    std::printf("work folder %s\n", work.c_str());
    std::vector<std::string> only(argv + std::min(argc, 3), argv + argc);
    auto wanted = [&](const char* name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    const FileSet sets[] = {
        {"large", 10, (qint64(1) << 30) / 10, 1.1},
        {"small", 5000, qint64(200) << 10, 1.2},
        {"tiny", 50000, qint64(4) << 10, 1.0},
        {"many", 50000, qint64(1) << 10, 1.05},
        {"most", 200000, qint64(1) << 10, 1.05},
        {"large-checked", 10, (qint64(1) << 30) / 10, 1.0, true, "large"},
        {"small-checked", 5000, qint64(200) << 10, 1.0, true, "small"},
    };
    std::map<std::string, Timings> done;
    for (const FileSet& set : sets)
        if (wanted(set.name)) done[set.name] = Bench(work, set, runs);
    // Four times the files should take four times as long, no more than it does the peer.
    if (done.count("many") && done.count("most")) {
        const Timings& few = done["many"];
        const Timings& more = done["most"];
        std::printf("200,000 files over 50,000 of 1 KiB: tarn %.2fx, cp -n + sync %.2fx (linear: 4.00x)\n",
                    Median(more.tarn) / Median(few.tarn), Median(more.cp) / Median(few.cp));
    }
    if (!std::getenv("TARN_BENCH_KEEP")) fs::remove_all(work);
    return 0;
}
