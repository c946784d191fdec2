// Copies sets of files into a category folder on the same disk, the way Tarn does, side by side
// in one run with peers that promise the same, and prints the medians with their ranges and
// the ratios.
//   copy_folder_bench [work folder on a real disk, default /var/tmp] [runs per side, default 3]
//                     [set...: only those]
// Sets: large, 1 GiB in 10 files; small, 5,000 files of 200 KiB; tiny, 50,000 files of 4 KiB;
// many, 50,000 files of 1 KiB; most, 200,000 files of 1 KiB. A set named alone is timed with read-back off and on, its
// six sides interleaved; "tiny-plain" or "tiny-checked" times one of the two.
// - Read-back off: Tarn against `cp -n -r` + `sync` and `rsync -a` + `sync`: every file on the
//   disk, nothing checked.
// - Read-back on: Tarn reading every file back from the disk against the same peers followed by
//   what a check needs and no more: the cached pages of the copies (only theirs: the sources
//   stay warm, as Tarn's do) dropped, then one `diff -rq` comparing every file with its copy.
// The sets of at most 5,000 files are also copied once with every file flushed on its own, to
// show what the batches save. The sources are kept for the next run when TARN_BENCH_KEEP is
// set; with TARN_BENCH_TARN_ONLY set, only Tarn is timed (for profiling); TARN_BENCH_SHRINK=N
// divides every set's count of files by N (for a machine too busy for the whole sets).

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
#include "sides.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct FileSet {
    const char* name;
    int count;
    qint64 bytes;
    double goal;  // Tarn's median time over the plain peer's, at most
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

void Run(const std::string& command) {
    const int status = std::system(command.c_str());
    if (status != 0) std::fprintf(stderr, "failed (%d): %s\n", status, command.c_str());
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// An empty target, with the removal of the last one already on the disk.
void FreshTarget(const fs::path& target) {
    fs::remove_all(target);
    sync();
    fs::create_directories(target);
    sync();
}

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double TimeTarn(const std::vector<FoundFile>& files, const fs::path& target, bool verify) {
    FreshTarget(target);
    CopyPlan plan = PlanFolderCopy(files, QByteArray::fromStdString(target.string()));
    plan.verify = verify;
    const auto start = Clock::now();
    CopyJob job(plan);
    job.Start();
    job.Wait();
    const int failed = job.Report().Failed();
    const double seconds = SecondsSince(start);
    if (failed != 0) std::fprintf(stderr, "%d copies failed\n", failed);
    return seconds;
}

// For comparison: each file flushed on its own, as a copy without batches would.
double TimeOneByOne(const std::vector<FoundFile>& files, const fs::path& target) {
    FreshTarget(target);
    const QByteArray folder = QByteArray::fromStdString(target.string());
    const auto start = Clock::now();
    const std::expected<std::shared_ptr<const CopyRoot>, Failure> opened = CopyRoot::Open(folder, std::nullopt);
    if (!opened) return 0;
    CopyBatch::Limits limits;
    limits.flushEachFile = true;
    CopyBatch batch(*opened, limits);
    for (const FoundFile& file : files) {
        batch.Add({file.path, file.bytes}, {}, file.path.mid(file.path.lastIndexOf('/') + 1));
        batch.Settle();
    }
    return SecondsSince(start);
}

// The copies' pages leave the cache, so that a comparison reads them from the disk; the
// sources' stay, as Tarn keeps them too (it reads each source once).
void DropCopiesFromCache(const fs::path& target) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(target)) {
        if (!entry.is_regular_file()) continue;
        const int fd = open(entry.path().c_str(), O_RDONLY);
        if (fd < 0) continue;
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

// A peer's copy (a shell command ending in its flush), then, when checked, the copies read back
// from the disk and compared with their sources by one process.
double TimePeer(const std::string& copy, const fs::path& source, const fs::path& target, bool checked) {
    FreshTarget(target);
    const auto start = Clock::now();
    Run(copy);
    if (checked) {
        DropCopiesFromCache(target);
        Run("diff -rq -- " + Quoted(source) + " " + Quoted(target));
    }
    return SecondsSince(start);
}

// Times the set with read-back off, on, or both, every side once a run, in an order that turns
// with each run so that no side always meets another's leftovers.
void Bench(const fs::path& work, const FileSet& set, int runs, bool plain, bool checked) {
    const fs::path source = work / ("source-" + std::string(set.name) + "-" + std::to_string(set.count));
    const fs::path target = work / "target";
    std::printf("%s: %d files of %lld bytes; load %s\n", set.name, set.count, static_cast<long long>(set.bytes),
                LoadNow().c_str());
    const std::vector<FoundFile> files = MakeSources(source, set);
    sync();
    TimeTarn(files, target, false);  // warm the cache of the sources for all sides
    const std::string cp = "cp -n -r -- " + Quoted(source) + "/. " + Quoted(target) + "/ && sync";
    const std::string rsync = "rsync -a -- " + Quoted(source) + "/ " + Quoted(target) + "/ && sync";
    const bool tarnOnly = std::getenv("TARN_BENCH_TARN_ONLY") != nullptr;  // for profiling Tarn alone
    std::vector<Side> sides;
    for (const bool check : {false, true}) {
        if (!(check ? checked : plain)) continue;
        sides.push_back({check ? "tarn, read back" : "tarn", [&, check] { return TimeTarn(files, target, check); }});
        if (tarnOnly) continue;
        sides.push_back({check ? "cp -n + sync + diff -rq" : "cp -n + sync",
                         [&, check] { return TimePeer(cp, source, target, check); }});
        sides.push_back({check ? "rsync -a + sync + diff -rq" : "rsync -a + sync",
                         [&, check] { return TimePeer(rsync, source, target, check); }});
    }
    RunInterleaved(sides, runs);
    for (const Side& side : sides) PrintSide(side);
    const size_t perMode = tarnOnly ? 1 : 3;
    for (size_t first = 0; !tarnOnly && first < sides.size(); first += perMode) {
        const bool check = sides[first].name != "tarn";
        PrintRatio(sides[first], sides[first + 1], check ? 1.0 : set.goal);
        PrintRatio(sides[first], sides[first + 2]);
    }
    if (sides.size() == 2 * perMode) PrintRatio(sides[perMode], sides[0], set.bytes <= (qint64(4) << 10) ? 2.0 : 0);
    if (set.count <= 5000 && plain) {
        const double single = TimeOneByOne(files, target);
        std::printf("  each file flushed on its own (not used): %.3f s, over tarn %.2f\n", single,
                    single / Median(sides[0].seconds));
    }
    std::printf("  load at the end %s\n", LoadNow().c_str());
    fs::remove_all(target);
    if (!std::getenv("TARN_BENCH_KEEP")) fs::remove_all(source);
    std::fflush(stdout);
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
    const std::vector<std::string> only(argv + std::min(argc, 3), argv + argc);
    const auto wanted = [&](const std::string& name) {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    };
    const FileSet sets[] = {
        {"large", 10, (qint64(1) << 30) / 10, 1.1}, {"small", 5000, qint64(200) << 10, 1.2},
        {"tiny", 50000, qint64(4) << 10, 1.0},      {"many", 50000, qint64(1) << 10, 1.05},
        {"most", 200000, qint64(1) << 10, 1.05},
    };
    const int shrink = std::max(1, std::getenv("TARN_BENCH_SHRINK") ? std::atoi(std::getenv("TARN_BENCH_SHRINK")) : 1);
    for (FileSet set : sets) {
        set.count = std::max(1, set.count / shrink);
        const std::string name = set.name;
        const bool plain = wanted(name) || wanted(name + "-plain");
        const bool checked = wanted(name) || wanted(name + "-checked");
        if (plain || checked) Bench(work, set, runs, plain, checked);
    }
    if (!std::getenv("TARN_BENCH_KEEP")) fs::remove_all(work);
    return 0;
}
