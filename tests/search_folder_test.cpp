#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <set>
#include <string>
#include <vector>

#include "search/entryname.h"
#include "search/foldersearch.h"
#include "platform/paths.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"

namespace {
const QString kMp3 = QStringLiteral(".mp3&");

struct Found {
    std::vector<QByteArray> paths;
    std::vector<double> bytes;
    double total = 0;
};

Found Search(const QList<QByteArray>& roots, const QString& filter = kMp3) {
    FolderSearch search(filter);
    for (const QByteArray& root : roots) search.SearchFolder(root);
    Found found;
    for (FoundFile& file : search.TakeFound()) {
        found.paths.push_back(file.path);
        found.bytes.push_back(double(file.bytes));
    }
    found.total = search.FoundBytes();
    EXPECT_EQ(search.FoundCount(), qsizetype(found.paths.size()));
    return found;
}

Found Search(const QByteArray& root, const QString& filter = kMp3) { return Search(QList<QByteArray>{root}, filter); }

std::set<QByteArray> NamesOf(const Found& found) {
    std::set<QByteArray> names;
    for (const QByteArray& path : found.paths) names.insert(FileNameOf(path));
    return names;
}
}  // namespace

TEST(NormaliseEntryName, CutsAtTheFirstNulAndKeepsEverythingElse) {
    const struct {
        std::string_view raw;
        std::string_view name;
    } cases[] = {
        {std::string_view("abc.mp3\0\0\0\0", 11), "abc.mp3"},
        {std::string_view("a\0b.mp3", 7), "a"},
        {"system.mp3", "system.mp3"},  // no rewriting of "system." or "?."
        {"a?.b", "a?.b"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(NormaliseEntryName(c.raw), c.name) << c.raw;
}

TEST(FolderSearch, FoundFileHasItsPathAndSize) {
    TempFolder temp;
    temp.MakeSized("music/abc.mp3", 5242880);
    const Found found = Search(temp.Join("music"));
    EXPECT_EQ(found.paths, (std::vector<QByteArray>{temp.Join("music/abc.mp3")}));
    EXPECT_EQ(found.bytes, (std::vector<double>{5242880.0}));
    EXPECT_EQ(found.total, 5242880.0);
}

TEST(FolderSearch, ListsExactlyTheNamesThatPassTheFilter) {
    TempFolder temp;
    const struct {
        const char* rel;
        bool listed;
    } cases[] = {
        {"abc.mp3", true},
        {"Song.MP3", true},
        {"system.mp3", true},  // used as it is, not rewritten
        {"a.b.mp3", true},
        {"weird?.mp3", true},
        {"noext", false},
        {"mp3", false},
        {".hidden.mp3", false},
        {"song.mp3x", false},
        {"clip.avi", false},
        {".dotfolder/in-dot.mp3", false},
        {"system.old/in-system-old.mp3", true},
        {"a?.b/in-question.mp3", true},
        {"plain/in-plain.mp3", true},
        {"plain/.deeper/in-deeper.mp3", false},
    };
    std::set<QByteArray> expected;
    for (const auto& c : cases) {
        temp.WriteFile(c.rel, "x");
        if (c.listed) expected.insert(FileNameOf(c.rel));
    }
    temp.MakeFolder("folder.mp3");  // a folder is never a result, whatever its name
    EXPECT_EQ(NamesOf(Search(temp.Path())), expected);
}

TEST(FolderSearch, EveryTickedExtensionAndItsCaseAreFound) {
    TempFolder temp;
    for (const char* name : {"a.mp3", "b.AVI", "c.Wav", "d.txt", "e.jpg", "f."}) temp.WriteFile(name, "x");
    EXPECT_EQ(NamesOf(Search(temp.Path(), QStringLiteral(".mp3&.avi&.wav&"))),
              (std::set<QByteArray>{"a.mp3", "b.AVI", "c.Wav"}));
    // A box with an empty caption gives ".&": names ending in "." then match.
    EXPECT_EQ(NamesOf(Search(temp.Path(), QStringLiteral(".&"))), (std::set<QByteArray>{"f."}));
}

TEST(FolderSearch, FileOfFourGibibytesOrMoreHasItsExactByteCount) {
    TempFolder temp;
    const off_t bytes = 5LL * 1024 * 1024 * 1024 + 5;
    temp.MakeSized("big.mp3", bytes);
    const Found found = Search(temp.Path());
    ASSERT_EQ(found.bytes.size(), 1u);
    EXPECT_EQ(found.bytes[0], 5368709125.0);
    EXPECT_EQ(found.total, 5368709125.0);
}

TEST(FolderSearch, SameNameInTwoFoldersGivesTwoRows) {
    TempFolder temp;
    temp.MakeSized("one/song.mp3", 100);
    temp.MakeSized("two/song.mp3", 300);
    const Found found = Search(temp.Path());
    EXPECT_EQ(std::set<QByteArray>(found.paths.begin(), found.paths.end()),
              (std::set<QByteArray>{temp.Join("one/song.mp3"), temp.Join("two/song.mp3")}));
    EXPECT_EQ(found.total, 400.0);
}

namespace {
// The order the rows must come in, read with plain readdir: a folder's files as the folder
// yields them, then the whole subtree of each sub-folder in the order met.
void ExpectedOrder(const QByteArray& folder, std::vector<QByteArray>& out) {
    std::vector<QByteArray> subfolders;
    DIR* dir = opendir(folder.constData());
    ASSERT_NE(dir, nullptr);
    while (const dirent* entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.')) continue;
        const QByteArray path = folder + '/' + name;
        (entry->d_type == DT_DIR ? subfolders : out).push_back(path);
    }
    closedir(dir);
    for (const QByteArray& sub : subfolders) ExpectedOrder(sub, out);
}
}  // namespace

TEST(FolderSearch, RowsComeDepthFirstInTheOrderFoldersYieldTheirEntries) {
    TempFolder temp;
    const char* files[] = {"r1.mp3",      "r2.mp3",   "a/a1.mp3",    "a/a2.mp3", "a/x/ax1.mp3", "a/x/deep/axd.mp3",
                           "a/y/ay1.mp3", "b/b1.mp3", "b/z/bz1.mp3", "c/c1.mp3", "r3.mp3",      "e/f/g/efg.mp3"};
    for (const char* rel : files) temp.WriteFile(rel, "x");
    temp.MakeFolder("empty/also-empty");
    std::vector<QByteArray> expected;
    ExpectedOrder(temp.Path(), expected);
    ASSERT_EQ(expected.size(), std::size(files));
    EXPECT_EQ(Search(temp.Path()).paths, expected);
}

TEST(FolderSearch, SeveralRootsAddUpInRootOrder) {
    TempFolder temp;
    temp.MakeSized("one/a.mp3", 1000);
    temp.MakeSized("two/b.mp3", 24);
    const Found found = Search({temp.Join("two"), temp.Join("one")});
    EXPECT_EQ(found.paths, (std::vector<QByteArray>{temp.Join("two/b.mp3"), temp.Join("one/a.mp3")}));
    EXPECT_EQ(found.total, 1024.0);
}

TEST(FolderSearch, RootsThatAreNoReadableFolderFindNothing) {
    TempFolder temp;
    temp.WriteFile("file.mp3", "x");
    for (const QByteArray& root :
         {temp.Join("missing"), temp.Join("file.mp3"), QByteArray(), QByteArray("relative-missing")}) {
        const Found found = Search(root);
        EXPECT_TRUE(found.paths.empty()) << root.toStdString();
        EXPECT_EQ(found.total, 0.0);
    }
}

TEST(FolderSearch, FolderRemovedWhileTheSearchRunsIsPassedOver) {
    TempFolder temp;
    temp.WriteFile("gone/lost.mp3", "x");
    temp.WriteFile("kept/here.mp3", "x");
    temp.WriteFile("top.mp3", "x");
    bool removed = false;
    // Reports come after every folder read; the first comes once the root has been read,
    // with "gone" already met and waiting.
    auto removeGone = [&](qsizetype) {
        if (removed) return;
        removed = true;
        unlink(temp.Join("gone/lost.mp3").constData());
        rmdir(temp.Join("gone").constData());
    };
    FolderSearch search(kMp3, removeGone, SearchPace{std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    search.SearchFolder(temp.Path());
    ASSERT_TRUE(removed);
    std::set<QByteArray> names;
    for (const FoundFile& file : search.TakeFound()) names.insert(FileNameOf(file.path));
    EXPECT_EQ(names, (std::set<QByteArray>{"top.mp3", "here.mp3"}));
}

// Root reads every folder whatever its permission bits, so the search runs in a child
// process that has given up root for an ordinary user.
TEST(FolderSearch, FolderThatCannotBeOpenedIsPassedOver) {
    TempFolder temp;
    temp.WriteFile("open/a.mp3", "x");
    temp.WriteFile("locked/secret.mp3", "x");
    temp.WriteFile("locked/inner/deeper.mp3", "x");
    temp.WriteFile("z/after.mp3", "x");
    chmod(temp.Path().constData(), 0755);
    chmod(temp.Join("locked").constData(), 0700);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        QByteArray names;
        for (const QByteArray& path : Search(temp.Path()).paths) names += FileNameOf(path) + '\n';
        _exit(write(pipeFds[1], names.constData(), size_t(names.size())) == names.size() ? 0 : 3);
    }
    close(pipeFds[1]);
    QByteArray names;
    char chunk[256];
    for (ssize_t got; (got = read(pipeFds[0], chunk, sizeof chunk)) > 0;) names.append(chunk, got);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const QList<QByteArray> lines = names.split('\n');
    EXPECT_EQ(std::set<QByteArray>(lines.begin(), lines.end() - 1), (std::set<QByteArray>{"a.mp3", "after.mp3"}));
}

TEST(FolderSearch, SymbolicLinksToFilesAreListedAndLinksToFoldersNeverEntered) {
    TempFolder temp;
    temp.MakeSized("tree/real.mp3", 700);
    temp.MakeSized("elsewhere/target.dat", 4096);
    temp.WriteFile("elsewhere/outside.mp3", "x");
    ASSERT_EQ(symlink("../elsewhere/target.dat", temp.Join("tree/alias.mp3").constData()), 0);
    ASSERT_EQ(symlink("nowhere.mp3", temp.Join("tree/dangling.mp3").constData()), 0);
    ASSERT_EQ(symlink("..", temp.Join("tree/loop").constData()), 0);
    ASSERT_EQ(symlink(".", temp.Join("tree/self.mp3").constData()), 0);
    ASSERT_EQ(symlink("../elsewhere", temp.Join("tree/linked").constData()), 0);
    ASSERT_EQ(mkfifo(temp.Join("tree/pipe.mp3").constData(), 0644), 0);
    const Found found = Search(temp.Join("tree"));
    EXPECT_EQ(NamesOf(found), (std::set<QByteArray>{"real.mp3", "alias.mp3"}));
    EXPECT_EQ(found.total, 4796.0);
}

TEST(FolderSearch, RootThatIsALinkToAFolderIsSearched) {
    TempFolder temp;
    temp.WriteFile("music/in.mp3", "x");
    ASSERT_EQ(symlink("music", temp.Join("shortcut").constData()), 0);
    EXPECT_EQ(Search(temp.Join("shortcut")).paths, (std::vector<QByteArray>{temp.Join("shortcut/in.mp3")}));
}

TEST(FolderSearch, FolderMountedInsideItselfIsReadOnce) {
    TempFolder temp;
    temp.WriteFile("tree/top.mp3", "x");
    temp.WriteFile("tree/sub/below.mp3", "x");
    temp.MakeFolder("tree/sub/again");
    const QByteArray again = temp.Join("tree/sub/again");
    if (mount(temp.Join("tree").constData(), again.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts need privileges this run lacks";
    const Found found = Search(temp.Join("tree"));
    umount2(again.constData(), MNT_DETACH);
    EXPECT_EQ(NamesOf(found), (std::set<QByteArray>{"top.mp3", "below.mp3"}));
    EXPECT_EQ(found.paths.size(), 2u);
}

namespace {
// A chain of folders "d/d/d/..." whose full path is longer than any single call accepts.
// It is built on a tmpfs of its own where the run may mount one, since removing thousands
// of nested folders from a disk file system takes many seconds; unmounting is instant.
class DeepChain {
  public:
    DeepChain(const TempFolder& temp, int depth) : root_(temp.Join("deep")) {
        temp.MakeFolder("deep");
        mounted_ = mount("tarn-test", root_.constData(), "tmpfs", 0, "size=64m") == 0;
        int fd = open(root_.constData(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < depth && fd >= 0; ++i) {
            mkdirat(fd, "d", 0755);
            const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
            close(fd);
            fd = next;
            if (i == depth / 2) close(openat(fd, "middle.mp3", O_WRONLY | O_CREAT, 0644));
        }
        close(openat(fd, "bottom.mp3", O_WRONLY | O_CREAT, 0644));
        close(fd);
    }
    ~DeepChain() {
        if (mounted_ ? umount2(root_.constData(), MNT_DETACH) == 0 : RemoveLevels()) rmdir(root_.constData());
    }
    const QByteArray& Root() const { return root_; }

  private:
    // Climbs back up through ".." one level at a time, so no path is ever too long.
    bool RemoveLevels() const {
        int fd = open(root_.constData(), O_RDONLY | O_DIRECTORY);
        for (int next; fd >= 0 && (next = openat(fd, "d", O_RDONLY | O_DIRECTORY)) >= 0;) {
            unlinkat(fd, "middle.mp3", 0);
            close(fd);
            fd = next;
        }
        unlinkat(fd, "bottom.mp3", 0);
        for (int up; fd >= 0 && (up = openat(fd, "..", O_RDONLY | O_DIRECTORY)) >= 0;) {
            close(fd);
            fd = up;
            if (unlinkat(fd, "d", AT_REMOVEDIR) != 0) break;
        }
        close(fd);
        return true;
    }

    QByteArray root_;
    bool mounted_ = false;
};
}  // namespace

TEST(FolderSearch, TreeFiveThousandFoldersDeepIsSearchedToTheBottom) {
    TempFolder temp;
    const int depth = 5000;
    DeepChain chain(temp, depth);
    const Found found = Search(chain.Root());
    QByteArray middle = chain.Root();
    for (int i = 0; i <= depth / 2; ++i) middle += "/d";
    QByteArray bottom = chain.Root();
    for (int i = 0; i < depth; ++i) bottom += "/d";
    EXPECT_EQ(found.paths, (std::vector<QByteArray>{middle + "/middle.mp3", bottom + "/bottom.mp3"}));
}

TEST(FolderSearch, NameHoldingBarsKeepsItsByteCountAndPath) {
    TempFolder temp;
    temp.MakeSized("a|5|b.mp3", 100);
    temp.MakeSized("x|y/c.mp3", 28);
    const Found found = Search(temp.Path());
    ASSERT_EQ(found.paths.size(), 2u);
    const std::set<QByteArray> paths(found.paths.begin(), found.paths.end());
    EXPECT_EQ(paths, (std::set<QByteArray>{temp.Join("a|5|b.mp3"), temp.Join("x|y/c.mp3")}));
    EXPECT_EQ(found.bytes[0] + found.bytes[1], 128.0);
    EXPECT_EQ(found.total, 128.0);
}

TEST(FolderSearch, NameThatIsNotUtf8IsFoundWithItsBytesIntact) {
    TempFolder temp;
    const QByteArray folder("\xd2\xf4\xc0\xd6");  // code page 936 bytes, not valid UTF-8
    const QByteArray name("\xb8\xe8 \xff.mp3");
    temp.MakeSized(folder + '/' + name, 42);
    const Found found = Search(temp.Path());
    ASSERT_EQ(found.paths.size(), 1u);
    EXPECT_EQ(found.paths[0], temp.Join(folder + '/' + name));
    EXPECT_EQ(found.bytes[0], 42.0);
    EXPECT_EQ(access(found.paths[0].constData(), F_OK), 0);
    // The temporary folder's own clean-up goes through text paths, which cannot name these.
    unlink(temp.Join(folder + '/' + name).constData());
    rmdir(temp.Join(folder).constData());
}

TEST(FolderSearch, ProgressReportsGrowingCountsAndEverythingIsHandedOverAtTheEnd) {
    TempFolder temp;
    for (int i = 0; i < 30; ++i)
        temp.WriteFile(QByteArray("f") + QByteArray::number(i % 5) + "/s" + QByteArray::number(i) + ".mp3", "x");
    std::vector<qsizetype> reports;
    FolderSearch search(
        kMp3, [&](qsizetype found) { reports.push_back(found); },
        SearchPace{std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    search.SearchFolder(temp.Path());
    EXPECT_EQ(search.FoundCount(), 30);
    EXPECT_EQ(search.TakeFound().size(), 30u);
    EXPECT_TRUE(search.TakeFound().empty()) << "handed over once";
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), 30);
}

TEST(FolderSearch, SlowPaceReportsNothingOnAQuickSearch) {
    TempFolder temp;
    temp.WriteFile("a/b.mp3", "x");
    int reports = 0;
    FolderSearch search(
        kMp3, [&](qsizetype) { ++reports; }, SearchPace{std::chrono::hours(1), std::chrono::hours(1)});
    search.SearchFolder(temp.Path());
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(search.TakeFound().size(), 1u);
}
