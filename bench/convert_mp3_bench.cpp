// One run of a copy of every song in a folder onto an empty "stick" folder, the way Tarn copies
// (each file read back), timed from outside as a whole process beside its peer
// (bench/convert_peer.sh, which also makes the songs). Modes:
//   convert_mp3_bench convert WORK   the songs in WORK/songs converted to 320 kbps MP3s onto
//                                    WORK/stick, through an empty cache WORK/cache
//   convert_mp3_bench cached WORK    the same onto WORK/stick2, through the cache as the last
//                                    "convert" left it: nothing is converted
//   convert_mp3_bench copy WORK      the MP3s in WORK/mp3s copied as they are onto WORK/stick3
// Each run first empties its stick (and, converting, the cache). Prints what it did on one line.
#include <sys/stat.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "copy/copyjob.h"
#include "copy/copyplan.h"

namespace {
namespace fs = std::filesystem;

std::vector<FoundFile> SongsIn(const fs::path& folder) {
    std::vector<FoundFile> songs;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        struct stat info;
        if (!entry.is_regular_file() || stat(entry.path().c_str(), &info) != 0) continue;
        songs.push_back({QByteArray(entry.path().c_str()), qint64(info.st_size), info.st_dev, info.st_ino});
    }
    std::sort(songs.begin(), songs.end(), [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
    return songs;
}

// A folder standing for a stick: the same device check as a mounted one.
RemovableDrive StickAt(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    RemovableDrive drive;
    drive.letter = 'D';
    drive.mountPoint = QByteArray(folder.c_str());
    struct stat info;
    if (stat(folder.c_str(), &info) == 0) drive.mountDevice = info.st_dev;
    return drive;
}

int Run(const std::string& mode, const fs::path& work) {
    const bool converts = mode != "copy";
    if (mode == "convert") fs::remove_all(work / "cache");
    const fs::path stick = work / (mode == "convert" ? "stick" : mode == "cached" ? "stick2" : "stick3");
    CopyPlan plan = PlanDriveCopy(SongsIn(work / (converts ? "songs" : "mp3s")), {StickAt(stick)});
    if (converts) {
        plan.mp3Kbps = 320;
        plan.mp3Cache = QByteArray((work / "cache").c_str());
    }
    CopyJob job(std::move(plan));
    job.Start();
    job.Wait();
    const CopyReport report = job.Report();
    std::printf("%s: %d copied, %d failed, %d converted (%d now)\n", mode.c_str(), report.Copied(), report.Failed(),
                report.converted, report.convertedAnew);
    return report.Failed() == 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode != "convert" && mode != "cached" && mode != "copy") {
        std::fprintf(stderr, "usage: convert_mp3_bench convert|cached|copy WORK\n");
        return 2;
    }
    return Run(mode, argv[2]);
}
