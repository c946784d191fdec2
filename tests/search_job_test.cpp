#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <chrono>
#include <memory>
#include <vector>

#include "search/searchjob.h"
#include "support/qtprint.h"
#include "support/slowstick.h"
#include "support/tempfolder.h"
#include "support/waituntil.h"

using namespace std::chrono_literals;

namespace {
const QString kMp3 = QStringLiteral(".mp3&");

// What a job said, heard on this thread as the window hears it: queued.
struct Heard {
    explicit Heard(SearchJob& job) {
        QObject::connect(&job, &SearchJob::FilesFound, &context, [this] { ++found; });
        QObject::connect(&job, &SearchJob::SearchEnded, &context, [this] { ++ended; });
    }
    QObject context;
    int found = 0;
    int ended = 0;
};

// Takes everything until the job ends.
std::vector<QByteArray> TakeAll(SearchJob& job) {
    std::vector<QByteArray> paths;
    for (bool ended = false; !ended;) {
        ended = job.WaitEnded(10s);
        for (FoundFile& file : job.Take()) paths.push_back(file.path);
    }
    return paths;
}

void MakeTree(const TempFolder& temp, int folders) {
    for (int i = 0; i < folders; ++i)
        for (int j = 0; j < 5; ++j)
            temp.WriteFile("f" + QByteArray::number(i % 40) + "/g" + QByteArray::number(i) + "/" +
                           QByteArray::number(j) + ".mp3");
}

// The threads of this process now.
int Threads() {
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    closedir(tasks);
    return count;
}
}  // namespace

TEST(SearchJob, FindsEveryRootInOrderAndSaysSoOnce) {
    TempFolder temp;
    temp.MakeSized("b/2.mp3", 2);
    temp.MakeSized("b/10.mp3", 10);
    temp.MakeSized("a/1.mp3", 1);
    SearchJob job(kMp3, {temp.Join("b"), temp.Join("missing"), temp.Join("a")});
    Heard heard(job);
    job.Start();
    ASSERT_TRUE(WaitUntil([&] { return heard.ended == 1; }));
    EXPECT_TRUE(job.Ended());
    const std::vector<FoundFile> found = job.Take();
    EXPECT_TRUE(job.Take().empty());
    WaitUntil([] { return false; }, 100);  // a second word would come now
    EXPECT_EQ(heard.ended, 1);
    EXPECT_EQ(heard.found, 1) << "files waiting to be taken are said once";
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].path, temp.Join("b/2.mp3"));
    EXPECT_EQ(found[1].path, temp.Join("b/10.mp3"));
    EXPECT_EQ(found[2].path, temp.Join("a/1.mp3"));
    EXPECT_EQ(found[1].bytes, 10);
    const std::vector<UnreadFolder> unread = job.Unread();
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_EQ(unread[0].path, temp.Join("missing"));
    EXPECT_EQ(unread[0].error, ENOENT);
}

// Taking what was said to be found brings word of the next files: a taker that takes on each word
// gets them all, in order, without ever looking by itself.
// Roots that overlap (a folder and one inside it, a link to a folder searched as well) and a
// file with two names: each file is listed once, where it is first found.
TEST(SearchJob, ListsEachFileOnceHoweverTheRootsOverlap) {
    TempFolder temp;
    temp.WriteFile("Music/a.mp3");
    temp.WriteFile("Music/Album/b.mp3");
    temp.WriteFile("Music/Album/c.mp3");
    ASSERT_EQ(link(temp.Join("Music/Album/c.mp3").constData(), temp.Join("Music/Album/d.mp3").constData()), 0);
    ASSERT_EQ(symlink(temp.Join("Music").constData(), temp.Join("Shortcut").constData()), 0);
    const QList<QByteArray> roots = {temp.Join("Music/Album"), temp.Join("Music"), temp.Join("Shortcut")};
    SearchJob job(kMp3, roots);
    job.Start();
    EXPECT_EQ(TakeAll(job), (std::vector<QByteArray>{temp.Join("Music/Album/b.mp3"), temp.Join("Music/Album/c.mp3"),
                                                     temp.Join("Music/a.mp3")}));
}

TEST(SearchJob, EachWordOfFilesFoundLeadsToTheNext) {
    TempFolder temp;
    MakeTree(temp, 2000);
    SearchJob whole(kMp3, {temp.Path()});
    whole.Start();
    const std::vector<QByteArray> all = TakeAll(whole);
    ASSERT_EQ(all.size(), 10000u);

    SearchJob job(kMp3, {temp.Path()});
    std::vector<QByteArray> taken;
    int words = 0;
    bool ended = false;
    QObject context;
    QObject::connect(&job, &SearchJob::FilesFound, &context, [&] {
        ++words;
        for (FoundFile& file : job.Take()) taken.push_back(file.path);
    });
    QObject::connect(&job, &SearchJob::SearchEnded, &context, [&] {
        ended = true;
        for (FoundFile& file : job.Take()) taken.push_back(file.path);
    });
    job.Start();
    ASSERT_TRUE(WaitUntil([&] { return ended; }, 30000));
    EXPECT_EQ(taken, all);
    EXPECT_GE(words, 1);
}

// What a stopped search found is the beginning of what the whole search finds.
TEST(SearchJob, StoppedSearchKeepsTheFirstFilesInOrder) {
    TempFolder temp;
    MakeTree(temp, 2000);
    SearchJob whole(kMp3, {temp.Path()});
    whole.Start();
    const std::vector<QByteArray> all = TakeAll(whole);

    SearchJob job(kMp3, {temp.Path()});
    job.Start();
    std::vector<QByteArray> some;
    while (some.empty() && !job.Ended())
        for (FoundFile& file : job.Take()) some.push_back(file.path);
    job.Stop();
    const auto stopped = std::chrono::steady_clock::now();
    for (const QByteArray& path : TakeAll(job)) some.push_back(path);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1s);
    ASSERT_LT(some.size(), all.size());
    EXPECT_EQ(some, std::vector<QByteArray>(all.begin(), all.begin() + qsizetype(some.size())));
}

// A job let go of never holds its owner: not while its search runs, nor while a stick holds a
// read for as long as it likes. Its threads end on their own once they can, and say nothing more.
TEST(SearchJob, LetGoOfItStopsWithoutEverBeingWaitedFor) {
    SlowStick stick(0);
    REQUIRE_MOUNTED(stick);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(mkdir(stick.BackingPath() + "/f" + QByteArray::number(i), 0755), 0);
    TempFolder temp;
    MakeTree(temp, 400);
    const int before = Threads();
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "a stick holding its reads" : "a folder on disk");
        const QByteArray root = frozen ? stick.Path() : temp.Path();
        auto job = std::make_unique<SearchJob>(kMp3, QList<QByteArray>{root, root, root});
        Heard heard(*job);
        if (frozen) stick.Freeze();
        job->Start();
        if (frozen) {
            EXPECT_FALSE(job->WaitEnded(100ms)) << "the search waits on the stick";
        }
        QElapsedTimer clock;
        clock.start();
        job.reset();
        EXPECT_LT(clock.elapsed(), 50);
        if (frozen) stick.Thaw();
        EXPECT_TRUE(WaitUntil([&] { return Threads() == before; })) << Threads() << " threads, " << before << " before";
        EXPECT_EQ(heard.ended, 0) << "nothing is said once the job is gone";
    }
}
