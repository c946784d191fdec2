#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "search/searchjob.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"

using namespace std::chrono_literals;

namespace {
const QString kMp3 = QStringLiteral(".mp3&");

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
}  // namespace

TEST(SearchJob, FindsEveryRootInOrderAndTellsWhenItEnds) {
    TempFolder temp;
    temp.MakeSized("b/2.mp3", 2);
    temp.MakeSized("b/10.mp3", 10);
    temp.MakeSized("a/1.mp3", 1);
    std::atomic<int> ended = 0;
    std::vector<FoundFile> found;
    std::vector<UnreadFolder> unread;
    {
        SearchJob job(kMp3, {temp.Join("b"), temp.Join("missing"), temp.Join("a")}, [&] { ++ended; });
        ASSERT_TRUE(job.WaitEnded(10s));
        found = job.Take();
        EXPECT_TRUE(job.Take().empty());
        unread = job.Unread();
    }
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].path, temp.Join("b/2.mp3"));
    EXPECT_EQ(found[1].path, temp.Join("b/10.mp3"));
    EXPECT_EQ(found[2].path, temp.Join("a/1.mp3"));
    EXPECT_EQ(found[1].bytes, 10);
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_EQ(unread[0].path, temp.Join("missing"));
    EXPECT_EQ(unread[0].error, ENOENT);
}

// What a stopped search found is the beginning of what the whole search finds.
TEST(SearchJob, StoppedSearchKeepsTheFirstFilesInOrder) {
    TempFolder temp;
    MakeTree(temp, 2000);
    SearchJob whole(kMp3, {temp.Path()});
    const std::vector<QByteArray> all = TakeAll(whole);
    ASSERT_EQ(all.size(), 10000u);

    SearchJob job(kMp3, {temp.Path()});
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

TEST(SearchJob, DroppedWhileRunningStopsAndWaitsForItsThreads) {
    TempFolder temp;
    MakeTree(temp, 400);
    std::atomic<bool> ended = false;
    const auto start = std::chrono::steady_clock::now();
    {
        SearchJob job(kMp3, {temp.Path(), temp.Path(), temp.Path()}, [&] { ended = true; });
    }
    EXPECT_TRUE(ended);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}
