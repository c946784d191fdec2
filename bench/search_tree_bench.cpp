// Times the folder search against a bare traversal of the same tree, and measures the
// memory and select-all time of a list holding a million found rows.
//
// Usage: search_tree_bench [tree-folder]   (default /var/tmp/tarn-bench-tree, built once)

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "search/foldersearch.h"
#include "window/checkrowlist.h"

namespace {
constexpr int kFolders = 20000;
constexpr int kFilesPerFolder = 10;
constexpr int kChildrenPerFolder = 5;  // folder i sits in folder (i - 1) / 5: about six levels
const char* const kFilter = ".mp3&.avi&";

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long ResidentKiB() {
    FILE* status = fopen("/proc/self/status", "r");
    char line[256];
    long kib = -1;
    while (status && fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::atol(line + 6);
    if (status) fclose(status);
    return kib;
}

// Folder names and file names mix ASCII and Chinese; half the files match the filter.
std::string FolderName(int i) {
    static const char* const kinds[] = {"专辑", "Album", "流行金曲", "live 现场"};
    return std::string(kinds[i % 4]) + " " + std::to_string(i);
}

std::string FileName(int folder, int j) {
    static const char* const exts[] = {".mp3", ".txt", ".avi", ".jpg", ".MP3", ".txt", ".avi", ".jpg", ".mp3", ".txt"};
    static const char* const stems[] = {"歌曲 ", "track-", "电影_", "cover ", "Song "};
    return std::string(stems[j % 5]) + std::to_string(folder) + "-" + std::to_string(j) + exts[j];
}

bool BuildTree(const std::string& root) {
    mkdir(root.c_str(), 0755);
    std::vector<std::string> paths(kFolders + 1);
    paths[0] = root;
    for (int i = 1; i <= kFolders; ++i) {
        paths[size_t(i)] = paths[size_t((i - 1) / kChildrenPerFolder)] + "/" + FolderName(i);
        if (mkdir(paths[size_t(i)].c_str(), 0755) != 0) return false;
    }
    for (int i = 1; i <= kFolders; ++i) {
        for (int j = 0; j < kFilesPerFolder; ++j) {
            const std::string file = paths[size_t(i)] + "/" + FileName(i, j);
            const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ftruncate(fd, off_t(1000 + (i * 37 + j * 101) % 9000000)) != 0) return false;
            close(fd);
        }
    }
    const int mark = open((root + "/.complete").c_str(), O_WRONLY | O_CREAT, 0644);
    close(mark);
    return mark >= 0;
}

bool Matches(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot && (strcasecmp(dot, ".mp3") == 0 || strcasecmp(dot, ".avi") == 0);
}

// The floor: readdir through the tree, stat each matching file for its size, nothing kept.
void BareWalk(const std::string& folder, long& files, double& bytes) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> subfolders;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        if (entry->d_type == DT_DIR) {
            subfolders.push_back(folder + "/" + entry->d_name);
        } else if (Matches(entry->d_name)) {
            struct stat st;
            if (fstatat(dirfd(dir), entry->d_name, &st, 0) == 0) {
                ++files;
                bytes += double(st.st_size);
            }
        }
    }
    closedir(dir);
    for (const std::string& sub : subfolders) BareWalk(sub, files, bytes);
}

void PrintMillionRows(const QByteArray& root) {
    CheckRowList list;
    list.resize(640, 480);
    list.show();
    QApplication::processEvents();
    const long before = ResidentKiB();
    FolderSearch search(QString::fromLatin1(kFilter));
    const double searching = Seconds([&] {
        while (search.FoundCount() < 1000000) search.SearchFolder(root);
    });
    const double inserting = Seconds([&] {
        list.Rows().AppendFound(search.TakeFound());
        QApplication::processEvents();
    });
    const long after = ResidentKiB();
    double pathBytes = 0;
    for (int i = 0; i < list.Rows().Count(); ++i) pathBytes += double(list.Rows().Row(i).native.size());
    const double rows = list.Rows().Count();
    const double perRow = ((after - before) * 1024.0 - pathBytes) / rows;
    std::printf("rows in list:                   %.0f (search %.2f s, insert and lay out %.2f s)\n", rows, searching,
                inserting);
    std::printf("resident memory per row:        %.0f B beyond %.1f B of path (goal <= 300 B)\n", perRow,
                pathBytes / rows);
    list.SetCurrentRow(int(rows) - 1);
    const double selecting = Seconds([&] {
        list.Rows().TickAll();
        list.viewport()->repaint();
        QApplication::processEvents();
    });
    std::printf("select all on %.0f rows:       %.3f s (goal <= 0.5 s), ticked %d\n", rows, selecting,
                list.Rows().TickedCount());
    const double clearing = Seconds([&] {
        list.Rows().Clear();
        QApplication::processEvents();
    });
    std::printf("clear %.0f rows:               %.3f s\n", rows, clearing);
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string root = argc > 1 ? argv[1] : "/var/tmp/tarn-bench-tree";
    if (access((root + "/.complete").c_str(), F_OK) != 0) {
        std::printf("building %d files in %d folders under %s ...\n", kFolders * kFilesPerFolder, kFolders,
                    root.c_str());
        const double building = Seconds([&] {
            if (!BuildTree(root)) std::exit(1);
        });
        std::printf("built in %.1f s\n", building);
    }
    const QByteArray nativeRoot = QFile::encodeName(QString::fromStdString(root));

    long files = 0;
    double bytes = 0;
    BareWalk(root, files, bytes);  // warms the cache
    // The million rows come first, while the heap holds nothing freed that they could reuse.
    PrintMillionRows(nativeRoot);

    // Alternate the two so that a busy moment of the machine weighs on both alike.
    double bare = 1e9, searched = 1e9;
    qsizetype found = 0;
    double foundBytes = 0;
    for (int run = 0; run < 7; ++run) {
        bare = std::min(bare, Seconds([&] {
                            files = 0;
                            bytes = 0;
                            BareWalk(root, files, bytes);
                        }));
        searched = std::min(searched, Seconds([&] {
                                CheckRowModel list;
                                FolderSearch search(QString::fromLatin1(kFilter));
                                search.SearchFolder(nativeRoot);
                                list.AppendFound(search.TakeFound());
                                found = list.Count();
                                foundBytes = search.FoundBytes();
                            }));
    }
    std::printf("tree: %d folders, %d files, %ld match\n", kFolders, kFolders * kFilesPerFolder, files);
    std::printf("bare traversal (readdir + stat of matches): %.3f s\n", bare);
    std::printf("search into the list:                       %.3f s (%lld rows, %s)\n", searched, (long long)found,
                found == files && foundBytes == bytes ? "same files and bytes" : "MISMATCH");
    std::printf("ratio search / bare:                        %.2f (goal <= 1.5)\n", searched / bare);
    return found == files ? 0 : 1;
}
