// Times the folder search side by side with a bare traversal, GNU find and fd on trees of
// 10,000 to 1,000,000 files, and measures the resident memory of a million found rows held
// by the window's list while the search fills it (its peak) and once settled, side by side
// with the same rows in vectors that double as they grow (as the list held them before), and
// what ticking them all adds.
//
// Usage: search_tree_bench [--memory] [folder for the trees]
//        (default /var/tmp; trees are built once; --memory: only the million rows)

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "median.h"
#include "search/searchjob.h"
#include "search/treewalk.h"
#include "window/checkrowlist.h"

namespace {
constexpr int kFilesPerFolder = 10;
constexpr int kChildrenPerFolder = 5;  // folder i sits in folder (i - 1) / 5
const char* const kFilter = ".mp3&.avi&";

struct Tree {
    int folders;
    int runs;
    std::string root;
    int Files() const { return folders * kFilesPerFolder; }
};

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Resident memory in bytes, from /proc/self/statm.
double ResidentBytes() {
    long pages = 0, resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm && fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    if (statm) fclose(statm);
    return double(resident) * double(sysconf(_SC_PAGESIZE));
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

bool BuildTree(const Tree& tree) {
    mkdir(tree.root.c_str(), 0755);
    std::vector<std::string> paths(size_t(tree.folders) + 1);
    paths[0] = tree.root;
    for (int i = 1; i <= tree.folders; ++i) {
        paths[size_t(i)] = paths[size_t((i - 1) / kChildrenPerFolder)] + "/" + FolderName(i);
        if (mkdir(paths[size_t(i)].c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    for (int i = 1; i <= tree.folders; ++i) {
        for (int j = 0; j < kFilesPerFolder; ++j) {
            const std::string file = paths[size_t(i)] + "/" + FileName(i, j);
            const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ftruncate(fd, off_t(1000 + (i * 37 + j * 101) % 9000000)) != 0) return false;
            close(fd);
        }
    }
    const int mark = open((tree.root + "/.complete").c_str(), O_WRONLY | O_CREAT, 0644);
    close(mark);
    return mark >= 0;
}

void EnsureTree(const Tree& tree) {
    if (access((tree.root + "/.complete").c_str(), F_OK) == 0) return;
    std::printf("building %d files in %d folders under %s ...\n", tree.Files(), tree.folders, tree.root.c_str());
    std::fflush(stdout);
    const double building = Seconds([&] {
        if (!BuildTree(tree)) std::exit(1);
    });
    std::printf("built in %.1f s\n", building);
}

bool Matches(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot && (strcasecmp(dot, ".mp3") == 0 || strcasecmp(dot, ".avi") == 0);
}

// The floor of a one-thread walk: readdir through the tree, stat each matching file for its
// size, nothing kept, nothing sorted.
void BareWalk(const std::string& folder, long& files) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> subfolders;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        if (entry->d_type == DT_DIR) {
            subfolders.push_back(folder + "/" + entry->d_name);
        } else if (Matches(entry->d_name)) {
            struct stat st;
            if (fstatat(dirfd(dir), entry->d_name, &st, 0) == 0) ++files;
        }
    }
    closedir(dir);
    for (const std::string& sub : subfolders) BareWalk(sub, files);
}

std::vector<FoundFile> Search(const QByteArray& root) {
    SearchJob search(QString::fromLatin1(kFilter), {root});
    search.Start();
    search.WaitEnded(std::chrono::hours(1));
    return search.Take();
}

// The search as the window runs it: found files into the list's rows.
long SearchIntoList(const std::string& root) {
    CheckRowModel list;
    list.AppendFound(Search(QFile::encodeName(QString::fromStdString(root))));
    return list.Count();
}

// The same walk on one thread: what natural order and the rest cost over the bare traversal.
long SearchOneThread(const std::string& root) {
    const ExtMatcher matcher(QString::fromLatin1(kFilter));
    const std::atomic<bool> stop = false;
    long found = 0;
    TreeWalk(matcher, 1)
        .Walk(
            QFile::encodeName(QString::fromStdString(root)),
            [&](std::vector<FoundFile>&& files) { found += long(files.size()); }, [](const UnreadFolder&) {}, stop);
    return found;
}

// Runs a finder with its output thrown away; the number of lines it wrote is not counted.
void Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) std::printf("%s failed\n", qPrintable(program));
}

struct Figures {
    std::vector<double> seconds;
    void Add(double s) { seconds.push_back(s); }
    QString Text() const {
        std::vector<double> s = seconds;
        std::sort(s.begin(), s.end());
        return QStringLiteral("%1 s [%2-%3]")
            .arg(s[s.size() / 2], 0, 'f', 3)
            .arg(s.front(), 0, 'f', 3)
            .arg(s.back(), 0, 'f', 3);
    }
    double Median() const {
        std::vector<double> s = seconds;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
};

void TimeTree(const Tree& tree) {
    EnsureTree(tree);
    const QString root = QString::fromStdString(tree.root);
    long bareFiles = 0, found = 0;
    BareWalk(tree.root, bareFiles);  // warms the cache
    Figures bare, tarn, one, find, fd;
    long oneFound = 0;
    // Alternated, so that a busy moment of the machine weighs on all alike.
    for (int run = 0; run < tree.runs; ++run) {
        bare.Add(Seconds([&] {
            bareFiles = 0;
            BareWalk(tree.root, bareFiles);
        }));
        tarn.Add(Seconds([&] { found = SearchIntoList(tree.root); }));
        one.Add(Seconds([&] { oneFound = SearchOneThread(tree.root); }));
        find.Add(Seconds([&] {
            Run("find", {root, "(", "-iname", "*.mp3", "-o", "-iname", "*.avi", ")", "-printf", "%s %p\\n"});
        }));
        fd.Add(Seconds([&] { Run("fdfind", {"--no-ignore", "--type", "f", "-e", "mp3", "-e", "avi", ".", root}); }));
    }
    std::printf("%7d files, %6d folders, %ld match, %d runs (median [min-max]):%s\n", tree.Files(), tree.folders,
                bareFiles, tree.runs,
                found == bareFiles && oneFound == bareFiles ? "" : " MISMATCH in the search's count");
    std::printf("  bare traversal, one thread:  %s\n", qPrintable(bare.Text()));
    std::printf("  Tarn search, sorted, sizes:  %s  = %.2fx bare, %.2fx find, %.2fx fdfind\n", qPrintable(tarn.Text()),
                tarn.Median() / bare.Median(), tarn.Median() / find.Median(), tarn.Median() / fd.Median());
    std::printf("  the same walk on one thread: %s  = %.2fx bare\n", qPrintable(one.Text()),
                one.Median() / bare.Median());
    std::printf("  find -printf '%%s %%p':        %s\n", qPrintable(find.Text()));
    std::printf("  fdfind (no sizes):           %s\n", qPrintable(fd.Text()));
    std::fflush(stdout);
}

// --- The memory of a million found rows ------------------------------------------------

// The rows as the list held them before: one vector for the paths, one for where each ends,
// one for the sizes, each doubling as it grows.
class DoublingRows {
  public:
    void Append(std::vector<FoundFile>&& files) {
        for (const FoundFile& file : files) {
            paths_.insert(paths_.end(), file.path.begin(), file.path.end());
            ends_.push_back(paths_.size());
            bytes_.push_back(file.bytes);
        }
        ticks_.resize((bytes_.size() + 63) / 64, 0);
        files = {};
    }
    size_t Count() const { return bytes_.size(); }

  private:
    std::vector<char> paths_;
    std::vector<uint64_t> ends_;
    std::vector<qint64> bytes_;
    std::vector<uint64_t> ticks_;
};

// The most this process has held resident since ResetPeak(), from /proc/self/status.
double PeakResidentBytes() {
    FILE* status = fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    double kib = 0;
    while (fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %lf kB", &kib) == 1) break;
    fclose(status);
    return kib * 1024;
}

void ResetPeak() {
    FILE* clear = fopen("/proc/self/clear_refs", "w");
    if (clear) {
        std::fputs("5", clear);
        fclose(clear);
    }
}

// As the window does it: what the search has found is appended every 200 ms, until a million.
template <typename Rows>
void FillMillion(Rows& rows, const QByteArray& root) {
    while (rows.Count() < 1000000) {
        SearchJob search(QString::fromLatin1(kFilter), {root});
        search.Start();
        while (!search.WaitEnded(std::chrono::milliseconds(200))) {
            rows.Append(search.Take());
            QApplication::processEvents();
        }
        rows.Append(search.Take());
    }
}

// The list's model takes found files as the window gives them.
struct ListRows {
    CheckRowList& list;
    void Append(std::vector<FoundFile>&& files) { list.Rows().AppendFound(std::move(files)); }
    size_t Count() const { return size_t(list.Rows().Count()); }
};

// Measured in a process of its own, so that neither way inherits the other's heap. Prints
// "rows pathBytes before peak settled tickAdded tickSeconds".
int MeasureRowsChild(const QString& way, const std::string& root) {
    CheckRowList list;
    list.resize(640, 480);
    list.show();
    QApplication::processEvents();
    malloc_trim(0);
    const double before = ResidentBytes();
    ResetPeak();
    const QByteArray native = QFile::encodeName(QString::fromStdString(root));
    DoublingRows vectors;
    ListRows listed{list};
    if (way == "list") {
        FillMillion(listed, native);
    } else {
        FillMillion(vectors, native);
    }
    const size_t count = way == "list" ? listed.Count() : vectors.Count();
    const double peak = PeakResidentBytes();
    malloc_trim(0);  // as the window does when a search ends
    QApplication::processEvents();
    const double settled = ResidentBytes();
    double pathBytes = 0, tickAdded = 0, tickSeconds = 0;
    if (way == "list") {
        for (int i = 0; i < list.Rows().Count(); ++i) pathBytes += double(list.Rows().Row(i).native.size());
        tickSeconds = Seconds([&] {
            list.Rows().TickAll();
            list.viewport()->repaint();
            QApplication::processEvents();
        });
        tickAdded = ResidentBytes() - settled;
    }
    std::printf("%zu %.0f %.0f %.0f %.0f %.0f %.6f\n", count, pathBytes, before, peak, settled, tickAdded, tickSeconds);
    return 0;
}

struct RowsRun {
    double rows = 0, pathBytes = 0, peak = 0, settled = 0, tickAdded = 0, tickSeconds = 0;
};

bool RunRowsChild(const QString& way, const std::string& root, RowsRun& run) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--rows-child=" + way, QString::fromStdString(root)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) return false;
    const QStringList f = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(' ');
    if (f.size() != 7) return false;
    const double before = f[2].toDouble();
    run = {f[0].toDouble(),          f[1].toDouble(), f[3].toDouble() - before,
           f[4].toDouble() - before, f[5].toDouble(), f[6].toDouble()};
    return true;
}

QString MegabytesText(const std::vector<double>& bytes) {
    std::vector<double> s = bytes;
    std::sort(s.begin(), s.end());
    return QStringLiteral("%1 MB [%2-%3]")
        .arg(Median(s) / 1e6, 0, 'f', 1)
        .arg(s.front() / 1e6, 0, 'f', 1)
        .arg(s.back() / 1e6, 0, 'f', 1);
}

// The rows of a million found files, as the window's list holds them, beside the vectors that
// held them before; each run in a fresh process, the two ways alternated.
void MillionRows(const Tree& tree, int runs) {
    struct Way {
        QString name, label;
        std::vector<double> peak{}, settled{}, ratio{}, beyondPath{};
    } ways[] = {{"list", "the list (blocks)"}, {"vectors", "doubling vectors"}};
    RowsRun last;
    for (int run = 0; run < runs; ++run) {
        for (Way& way : ways) {
            RowsRun r;
            if (!RunRowsChild(way.name, tree.root, r)) {
                std::printf("the %s run failed\n", qPrintable(way.name));
                return;
            }
            way.peak.push_back(r.peak);
            way.settled.push_back(r.settled);
            way.ratio.push_back(r.peak / r.settled);
            if (way.name == "list") last = r;
            way.beyondPath.push_back((r.settled - last.pathBytes) / r.rows);
        }
    }
    std::printf(
        "%.0f found rows, %.1f bytes of path a row on average, %d runs each, resident memory added\n"
        "(median [min-max]):\n",
        last.rows, last.pathBytes / last.rows, runs);
    for (const Way& way : ways) {
        std::vector<double> ratio = way.ratio, beyond = way.beyondPath;
        std::sort(ratio.begin(), ratio.end());
        std::sort(beyond.begin(), beyond.end());
        std::printf(
            "  %-18s  peak %s  settled %s  peak/settled %.2f [%.2f-%.2f]  settled %.1f B a row beyond "
            "its path\n",
            qPrintable(way.label), qPrintable(MegabytesText(way.peak)), qPrintable(MegabytesText(way.settled)),
            Median(ratio), ratio.front(), ratio.back(), Median(beyond));
    }
    std::printf("  goals: the list's peak <= 1.2x settled; <= 90 B a row beyond its path\n");
    std::printf("  added by ticking all (%.3f s): %.1f B a row (goal <= 16)\n", last.tickSeconds,
                last.tickAdded / last.rows);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    for (const QString& arg : args)
        if (arg.startsWith("--rows-child=")) return MeasureRowsChild(arg.mid(13), args.value(1).toStdString());
    const bool memoryOnly = args.removeAll("--memory") > 0;
    const std::string base = args.isEmpty() ? "/var/tmp" : args.first().toStdString();
    const Tree trees[] = {
        {1000, 9, base + "/tarn-bench-10k"},
        {10000, 7, base + "/tarn-bench-100k"},
        {20000, 7, base + "/tarn-bench-tree"},  // 200,000 files in 20,000 folders
        {100000, 5, base + "/tarn-bench-1m"},
    };
    if (memoryOnly) {
        EnsureTree(trees[3]);
        MillionRows(trees[3], 5);
        return 0;
    }
    for (const Tree& tree : trees) EnsureTree(tree);
    MillionRows(trees[3], 3);
    for (const Tree& tree : trees) TimeTree(tree);
    return 0;
}
