/*
 * Runs the folder search end to end over temporary trees. Search starts a SearchJob over one or
 * more roots, waits up to a minute, and gathers each FoundFile's path and size. NaturalDepthFirst
 * rebuilds from the disk the order a one-thread walk should give. The tests cover the filter,
 * sizes over 32 bits, row order across threads and roots, unreadable roots and folders, links, a
 * bind-mount loop, a very deep tree and names that are not UTF-8. Tests that need privileges skip
 * themselves when the run lacks them.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "search/entryname.h"
#include "search/searchjob.h"
#include "search/treewalk.h"
#include "support/logcapture.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "support/waituntil.h"
#include "text/naturalorder.h"
#include "text/paths.h"

namespace {
// The default filter: names whose last suffix is mp3, in any case.
const QString kMp3 = QStringLiteral(".mp3&");

// Sizes are held as double. Every whole number up to 2^53 is exact in a double, so the sizes and
// sums here compare exactly.
struct Found {
    std::vector<QByteArray> paths;
    std::vector<double> bytes;
    double total = 0;
};

// WaitEnded blocks until the job ends or the minute passes. A timeout is only recorded by
// EXPECT_TRUE, so Take is called either way.
Found Search(const QList<QByteArray>& roots, const QString& filter = kMp3) {
    SearchJob search(filter, roots);
    search.Start();
    EXPECT_TRUE(search.WaitEnded(std::chrono::seconds(60)));
    Found found;
    for (FoundFile& file : search.Take()) {
        found.paths.push_back(file.path);
        found.bytes.push_back(double(file.bytes));
        found.total += double(file.bytes);
    }
    return found;
}

Found Search(const QByteArray& root, const QString& filter = kMp3) { return Search(QList<QByteArray>{root}, filter); }

// Only bare file names are compared, so order and the temporary folder's path are ignored. Equal
// names in two folders fold into one.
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
    // 5242880 is 5 × 1024 × 1024 bytes.
    temp.MakeSized("music/abc.mp3", 5242880);
    const Found found = Search(temp.Join("music"));
    EXPECT_EQ(found.paths, (std::vector<QByteArray>{temp.Join("music/abc.mp3")}));
    EXPECT_EQ(found.bytes, (std::vector<double>{5242880.0}));
    EXPECT_EQ(found.total, 5242880.0);
}

// Names starting with a dot are passed over, both as files and as folders, at any depth. "?" and
// "system." are taken as plain bytes.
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
    // "f." has an empty suffix, and "d.txt" and "e.jpg" are not ticked, so only the first three
    // match.
    for (const char* name : {"a.mp3", "b.AVI", "c.Wav", "d.txt", "e.jpg", "f."}) temp.WriteFile(name, "x");
    EXPECT_EQ(NamesOf(Search(temp.Path(), QStringLiteral(".mp3&.avi&.wav&"))),
              (std::set<QByteArray>{"a.mp3", "b.AVI", "c.Wav"}));
    // A box with an empty caption gives ".&": names ending in "." then match.
    EXPECT_EQ(NamesOf(Search(temp.Path(), QStringLiteral(".&"))), (std::set<QByteArray>{"f."}));
}

TEST(FolderSearch, FileOfFourGibibytesOrMoreHasItsExactByteCount) {
    TempFolder temp;
    // 5 × 2^30 + 5 = 5368709125 does not fit in 32 bits. Any 32-bit cut of the size would show
    // here.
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
    // The two paths are compared as a set, so this test does not fix their order.
    const Found found = Search(temp.Path());
    EXPECT_EQ(std::set<QByteArray>(found.paths.begin(), found.paths.end()),
              (std::set<QByteArray>{temp.Join("one/song.mp3"), temp.Join("two/song.mp3")}));
    // 100 + 300 = 400, which shows both files were counted as separate rows.
    EXPECT_EQ(found.total, 400.0);
}

TEST(FolderSearch, RowsComeDepthFirstInNaturalOrder) {
    TempFolder temp;
    // Made in an order unlike the expected one, so that the disk's own order cannot pass.
    const std::vector<QByteArray> made{"10 z.mp3", "B/b1.mp3",        "a/x/10.mp3",       "a/x/9.mp3",
                                       "2 y.mp3",  "a/X2/deep/d.mp3", "a/a1.mp3",         "晴天/q.mp3",
                                       "c.mp3",    "七里香/1.mp3",    "a/x/deep/low.mp3", "B/B0/0.mp3"};
    for (const QByteArray& rel : made) temp.WriteFile(rel, "x");
    // Empty folders add no rows and must not disturb the order.
    temp.MakeFolder("empty/also-empty");
    // Digit runs compare as numbers, so "2 y" comes before "10 z" and "9" before "10". Within a
    // folder, files come before sub-folders. "a" comes before "B", and "x" before "X2".
    const std::vector<QByteArray> order{"2 y.mp3",          "10 z.mp3",        "c.mp3",     "七里香/1.mp3",
                                        "晴天/q.mp3",       "a/a1.mp3",        "a/x/9.mp3", "a/x/10.mp3",
                                        "a/x/deep/low.mp3", "a/X2/deep/d.mp3", "B/b1.mp3",  "B/B0/0.mp3"};
    std::vector<QByteArray> expected;
    for (const QByteArray& rel : order) expected.push_back(temp.Join(rel));
    EXPECT_EQ(Search(temp.Path()).paths, expected);
}

namespace {
// The order a one-thread walk gives: a folder's files, then each sub-folder's whole subtree,
// both in natural order.
void NaturalDepthFirst(const NaturalOrder& natural, const QByteArray& folder, std::vector<QByteArray>& out) {
    std::vector<std::string> files, folders;
    DIR* dir = opendir(folder.constData());
    ASSERT_NE(dir, nullptr);
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') (entry->d_type == DT_DIR ? folders : files).push_back(entry->d_name);
    closedir(dir);
    const auto ordered = [&](const std::vector<std::string>& names) {
        std::vector<QByteArray> paths;
        // Order returns indices into names in sorted order. The views point into names, which
        // lives until the lambda returns.
        for (uint32_t i : natural.Order(std::vector<std::string_view>(names.begin(), names.end())))
            paths.push_back(folder + '/' + QByteArray::fromStdString(names[i]));
        return paths;
    };
    for (const QByteArray& file : ordered(files)) out.push_back(file);
    for (const QByteArray& sub : ordered(folders)) NaturalDepthFirst(natural, sub, out);
}
}  // namespace

// Folders are read on several threads at once; the rows still come as one thread finds them.
TEST(FolderSearch, ManyFoldersReadAtOnceStillGiveTheOneThreadOrder) {
    TempFolder temp;
    // A fixed seed builds the same tree on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<QByteArray> folders{""};
    for (int i = 0; i < 400; ++i) {
        const QByteArray parent = folders[random() % folders.size()];
        // Each new folder hangs under a random earlier one, which gives uneven depth, and every
        // third one takes a CJK suffix. Numbers can repeat under one parent. Only folders that get
        // a file, or that lie above one that does, exist on disk. The expected order is read from
        // the disk, so the list need not match it.
        const QByteArray folder = parent + "/" + QByteArray::number(int(random() % 50)) + (i % 3 ? "f" : "文件夹");
        folders.push_back(folder);
        for (int j = int(random() % 4); j > 0; --j)
            temp.WriteFile(folder.mid(1) + "/" + QByteArray::number(int(random() % 30)) + "歌.mp3", "x");
    }
    std::vector<QByteArray> expected;
    NaturalDepthFirst(NaturalOrder(), temp.Path(), expected);
    // More than 300 files keeps the tree big enough for the readers to overlap.
    ASSERT_GT(expected.size(), 300u);
    // Repeating the search gives the thread timing more chances to differ between runs.
    for (int run = 0; run < 3; ++run) EXPECT_EQ(Search(temp.Path()).paths, expected);
}

// The readers go only so far ahead of the rows handed up. Held back, reading only the folder
// the rows wait for next, they still read every folder, and the rows still come in order.
TEST(FolderSearch, ReadersHeldBackStillFindEveryFileInOrder) {
    TempFolder temp;
    std::mt19937 random(11);
    std::vector<QByteArray> folders{""};
    for (int i = 0; i < 400; ++i) {
        // The index i makes each folder name unique, unlike the tree above.
        const QByteArray folder = folders[random() % folders.size()] + "/" + QByteArray::number(i);
        folders.push_back(folder);
        for (int j = int(random() % 5); j > 0; --j)
            temp.WriteFile(folder.mid(1) + "/" + QByteArray::number(j) + ".mp3");
    }
    std::vector<QByteArray> expected;
    NaturalDepthFirst(NaturalOrder(), temp.Path(), expected);
    ASSERT_GT(expected.size(), 600u);

    const ExtMatcher matcher(kMp3);
    // maxAhead bounds how far the readers may run ahead of the rows handed up. With 1 they read
    // little more than the folder the rows wait for next.
    for (const size_t maxAhead : {1, 8, 64}) {
        for (const bool slowToTake : {false, true}) {
            SCOPED_TRACE(testing::Message() << "at most " << maxAhead << " ahead, slow to take " << slowToTake);
            std::vector<QByteArray> found;
            std::atomic<bool> stop = false, ended = false;
            std::thread walk([&] {
                bool first = true;
                // take runs on the walk thread. found is read only after join, so it needs no
                // lock.
                const auto take = [&](std::vector<FoundFile>&& files) {
                    // Rows slow to be taken let the readers run up to the bound.
                    if (slowToTake && std::exchange(first, false))
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    for (FoundFile& file : files) found.push_back(file.path);
                };
                // Two reader threads feed take. Unread folders are ignored, and stop is the flag
                // the walk checks to end early.
                TreeWalk(matcher, 2, maxAhead)
                    .Walk(
                        temp.Path(), take, [](const UnreadFolder&) {}, stop);
                ended = true;
            });
            // A folder lost to the readers would hold the walk for ever: stop it and say so.
            EXPECT_TRUE(WaitUntil([&] { return ended.load(); }, 30000)) << "the walk did not end";
            // Setting stop after a normal end changes nothing. After a hang it lets the walk
            // return, so join does not block.
            stop = true;
            walk.join();
            EXPECT_EQ(found, expected);
        }
    }
}

TEST(FolderSearch, SeveralRootsAddUpInRootOrder) {
    TempFolder temp;
    temp.MakeSized("one/a.mp3", 1000);
    temp.MakeSized("two/b.mp3", 24);
    // The roots are given "two" then "one", and the rows follow that order, not the names. 1000 +
    // 24 = 1024.
    const Found found = Search({temp.Join("two"), temp.Join("one")});
    EXPECT_EQ(found.paths, (std::vector<QByteArray>{temp.Join("two/b.mp3"), temp.Join("one/a.mp3")}));
    EXPECT_EQ(found.total, 1024.0);
}

TEST(FolderSearch, RootsThatAreNoReadableFolderFindNothing) {
    TempFolder temp;
    temp.WriteFile("file.mp3", "x");
    // Each root yields no rows and a total of zero: a missing path, a file, an empty path and a
    // relative missing path.
    for (const QByteArray& root :
         {temp.Join("missing"), temp.Join("file.mp3"), QByteArray(), QByteArray("relative-missing")}) {
        const Found found = Search(root);
        EXPECT_TRUE(found.paths.empty()) << root.toStdString();
        EXPECT_EQ(found.total, 0.0);
    }
}

// Root reads every folder whatever its permission bits, so the search runs in a child
// process that has given up root for an ordinary user.
TEST(FolderSearch, FolderThatCannotBeOpenedIsPassedOverAndLoggedWithItsReason) {
    TempFolder temp;
    temp.WriteFile("open/a.mp3", "x");
    temp.WriteFile("locked/secret.mp3", "x");
    temp.WriteFile("locked/inner/deeper.mp3", "x");
    temp.WriteFile("z/after.mp3", "x");
    // The temporary folder is opened to everyone so the other user can enter it. "locked" is
    // owner-only, so the child cannot read it.
    chmod(temp.Path().constData(), 0755);
    chmod(temp.Join("locked").constData(), 0700);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        // The group is dropped before the user, since setgid is refused once the process is no
        // longer root. Exit code 2 marks a failure here.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        // This capture uses its default categories, unlike the one in the next test, so the
        // unread-folder line is expected.
        const LogCapture log;
        QByteArray report;
        for (const QByteArray& path : Search(temp.Path()).paths) report += FileNameOf(path) + '\n';
        for (const QString& line : log.Lines()) report += line.toUtf8() + '\n';
        // The child reports through the pipe because its EXPECTs would not reach the parent. _exit
        // skips the parent's test teardown, and exit code 3 marks a short write.
        _exit(write(pipeFds[1], report.constData(), size_t(report.size())) == report.size() ? 0 : 3);
    }
    // The parent closes its write end so that read sees end of file once the child has exited.
    close(pipeFds[1]);
    QByteArray report;
    char chunk[256];
    for (ssize_t got; (got = read(pipeFds[0], chunk, sizeof chunk)) > 0;) report.append(chunk, got);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // Everything under "locked" is missing, the walk goes on to "z", and the one log line carries
    // the folder's path and the system's error text.
    EXPECT_EQ(report,
              "a.mp3\nafter.mp3\ntarn.search: cannot read folder " + temp.Join("locked") + ": Permission denied\n");
}

TEST(FolderSearch, UnreadFoldersAreNotLoggedUnlessAsked) {
    TempFolder temp;
    temp.WriteFile("a.mp3", "x");
    const LogCapture log{QString()};  // the categories as they ship
    SearchJob search(kMp3, {temp.Join("missing"), temp.Path()});
    search.Start();
    ASSERT_TRUE(search.WaitEnded(std::chrono::seconds(60)));
    EXPECT_EQ(log.Lines(), QStringList());
    EXPECT_EQ(search.Take().size(), 1u);
    // Unread folders are still recorded with their path and errno when nothing is logged.
    ASSERT_EQ(search.Unread().size(), 1u);
    EXPECT_EQ(search.Unread()[0].path, temp.Join("missing"));
    EXPECT_EQ(search.Unread()[0].error, ENOENT);
}

// A stranger's stick may carry "a.mp3" pointing at a private file: no link is ever listed.
TEST(FolderSearch, SymbolicLinksAreNeitherListedNorEntered) {
    TempFolder temp;
    temp.MakeSized("tree/real.mp3", 700);
    temp.MakeSized("elsewhere/target.dat", 4096);
    temp.WriteFile("elsewhere/outside.mp3", "x");
    const struct {
        const char* target;
        const char* link;
    } links[] = {
        {"../elsewhere/target.dat", "tree/alias.mp3"},  // a file outside the tree
        {"real.mp3", "tree/again.mp3"},                 // a file inside the tree
        {"../tree/real.mp3", "tree/sub/up.mp3"},        // the same, from below
        {"nowhere.mp3", "tree/dangling.mp3"},
        {"..", "tree/loop"},
        {".", "tree/self.mp3"},
        {"../elsewhere", "tree/linked"},  // a folder outside the tree
    };
    temp.MakeFolder("tree/sub");
    for (const auto& l : links) ASSERT_EQ(symlink(l.target, temp.Join(l.link).constData()), 0) << l.link;
    // A named pipe with a matching name is not listed either. Only regular files count.
    ASSERT_EQ(mkfifo(temp.Join("tree/pipe.mp3").constData(), 0644), 0);
    const Found found = Search(temp.Join("tree"));
    EXPECT_EQ(found.paths, (std::vector<QByteArray>{temp.Join("tree/real.mp3")}));
    // The 4096-byte target would show in the total if any link were followed.
    EXPECT_EQ(found.total, 700.0);
}

TEST(FolderSearch, RootThatIsALinkToAFolderIsSearched) {
    TempFolder temp;
    temp.WriteFile("music/in.mp3", "x");
    ASSERT_EQ(symlink("music", temp.Join("shortcut").constData()), 0);
    // A link given as the root is followed, and the rows keep the link's name in their paths, not
    // "music".
    EXPECT_EQ(Search(temp.Join("shortcut")).paths, (std::vector<QByteArray>{temp.Join("shortcut/in.mp3")}));
}

TEST(FolderSearch, FolderMountedInsideItselfIsReadOnce) {
    TempFolder temp;
    temp.WriteFile("tree/top.mp3", "x");
    temp.WriteFile("tree/sub/below.mp3", "x");
    temp.MakeFolder("tree/sub/again");
    const QByteArray again = temp.Join("tree/sub/again");
    // Mounting "tree" onto its own sub-folder makes an endless chain of paths. The search must
    // read the folder only once.
    if (mount(temp.Join("tree").constData(), again.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mounts need privileges this run lacks";
    const Found found = Search(temp.Join("tree"));
    // Unmounted before the checks, so no failed assertion can leave the loop in place when the
    // temporary folder is removed.
    umount2(again.constData(), MNT_DETACH);
    EXPECT_EQ(NamesOf(found), (std::set<QByteArray>{"top.mp3", "below.mp3"}));
    // The count is checked as well, because the name set would hide duplicate rows.
    EXPECT_EQ(found.paths.size(), 2u);
}

namespace {
// A chain of folders "d/d/d/..." whose full path is longer than any single call accepts.
// It is built on a tmpfs of its own where the run may mount one, since removing thousands
// of nested folders from a disk file system takes many seconds; unmounting is instant.
class DeepChain {
  public:
    // Each level is made and entered relative to the previous descriptor with mkdirat and openat,
    // so no call takes the long path. If an open fails, fd goes negative and the loop stops.
    DeepChain(const TempFolder& temp, int depth) : root_(temp.Join("deep")) {
        temp.MakeFolder("deep");
        // If the tmpfs mount fails, the chain is built in the plain folder and later removed level
        // by level.
        mounted_ = mount("tarn-test", root_.constData(), "tmpfs", 0, "size=64m") == 0;
        int fd = open(root_.constData(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < depth && fd >= 0; ++i) {
            mkdirat(fd, "d", 0755);
            const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
            close(fd);
            fd = next;
            // After step i the descriptor is i+1 levels down. So for 5000, middle.mp3 sits 2501
            // "d"s deep, which matches the test's loop up to depth/2 inclusive.
            if (i == depth / 2) close(openat(fd, "middle.mp3", O_WRONLY | O_CREAT, 0644));
        }
        close(openat(fd, "bottom.mp3", O_WRONLY | O_CREAT, 0644));
        close(fd);
    }
    ~DeepChain() {
        // The root folder is removed only once the mount is gone or the levels have been removed.
        if (mounted_ ? umount2(root_.constData(), MNT_DETACH) == 0 : RemoveLevels()) rmdir(root_.constData());
    }
    const QByteArray& Root() const { return root_; }

  private:
    // Climbs back up through ".." one level at a time, so no path is ever too long.
    bool RemoveLevels() const {
        int fd = open(root_.constData(), O_RDONLY | O_DIRECTORY);
        for (int next; fd >= 0 && (next = openat(fd, "d", O_RDONLY | O_DIRECTORY)) >= 0;) {
            // Only one level holds middle.mp3. At every other level this unlink simply fails.
            unlinkat(fd, "middle.mp3", 0);
            close(fd);
            fd = next;
        }
        unlinkat(fd, "bottom.mp3", 0);
        for (int up; fd >= 0 && (up = openat(fd, "..", O_RDONLY | O_DIRECTORY)) >= 0;) {
            close(fd);
            fd = up;
            // At the top, the climb reaches the temporary folder, which has no "d", so the loop
            // ends there.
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
    // The expected paths are about 10000 bytes, well over the 4096-byte Linux path limit, yet the
    // rows carry them in full.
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
    // 100 + 28 = 128, whichever order the two rows come in.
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
    // The path is compared as bytes, and access confirms it still names the file on disk.
    EXPECT_EQ(found.paths[0], temp.Join(folder + '/' + name));
    EXPECT_EQ(found.bytes[0], 42.0);
    EXPECT_EQ(access(found.paths[0].constData(), F_OK), 0);
    // The temporary folder's own clean-up goes through text paths, which cannot name these.
    unlink(temp.Join(folder + '/' + name).constData());
    rmdir(temp.Join(folder).constData());
}
