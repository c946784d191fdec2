// A song is converted once: the cache gives its MP3 again, under any name its bytes come by,
// without decoding it; it keeps the entries used most recently within its bound; and a killed
// conversion leaves nothing in it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "convert/mp3cache.h"
#include "support/audiofixtures.h"
#include "support/tempfolder.h"
#include "support/waituntil.h"

namespace {

QStringList Mp3sIn(const QByteArray& folder) {
    QStringList found;
    QDirIterator it(QFile::decodeName(folder), {"*.mp3"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) found << it.next().section('/', -1);
    found.sort();
    return found;
}

CachedMp3 GetOnce(const QByteArray& cache, const QByteArray& source, qint64 limit = Mp3Cache::kDefaultLimitBytes) {
    return Mp3Cache(cache, Mp3Settings{}, limit).Get(source);
}

class ConvertCache : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"a.flac", "b.flac", "c.flac"}) ASSERT_TRUE(MakeTone(songs_.Join(name), 2));
        // Each its own bytes: the same tone under another title.
        ASSERT_TRUE(MakeTone(songs_.Join("b.flac"), 2, 44100, 2, {"title=B"}));
        ASSERT_TRUE(MakeTone(songs_.Join("c.flac"), 2, 44100, 2, {"title=C"}));
    }
    TempFolder songs_;
    TempFolder cache_;
};

}  // namespace

TEST_F(ConvertCache, ASongIsDecodedOnceUnderAnyNameItsBytesComeBy) {
    const CachedMp3 first = GetOnce(cache_.Path(), songs_.Join("a.flac"));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first.converted);
    EXPECT_TRUE(first.path.endsWith("/a.mp3"));
    EXPECT_EQ(first.bytes, QFileInfo(QFile::decodeName(first.path)).size());

    const int decodes = DecodesStarted();
    const CachedMp3 again = GetOnce(cache_.Path(), songs_.Join("a.flac"));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again.converted);
    EXPECT_EQ(again.path, first.path);

    // The same bytes elsewhere under another name: read for their digest, never decoded.
    QFile::copy(QFile::decodeName(songs_.Join("a.flac")), QFile::decodeName(songs_.Join("copy of a.flac")));
    const CachedMp3 renamed = GetOnce(cache_.Path(), songs_.Join("copy of a.flac"));
    ASSERT_TRUE(renamed);
    EXPECT_FALSE(renamed.converted);
    EXPECT_TRUE(renamed.path.endsWith("/copy of a.mp3"));
    EXPECT_EQ(DecodesStarted(), decodes);

    // Another bit rate is another MP3.
    const CachedMp3 smaller = Mp3Cache(cache_.Path(), Mp3Settings{128}).Get(songs_.Join("a.flac"));
    ASSERT_TRUE(smaller);
    EXPECT_TRUE(smaller.converted);
    EXPECT_LT(smaller.bytes, first.bytes);
}

// Found again from its size and times alone, while they are those it was converted at.
TEST_F(ConvertCache, AKnownSongIsFoundWithoutReadingItUntilItChanges) {
    const QByteArray song = songs_.Join("a.flac");
    Mp3Cache cache(cache_.Path(), Mp3Settings{});
    EXPECT_FALSE(cache.Known(song));
    ASSERT_TRUE(cache.Get(song));
    const std::optional<CachedMp3> known = cache.Known(song);
    ASSERT_TRUE(known);
    EXPECT_TRUE(known->path.endsWith("/a.mp3"));

    ASSERT_TRUE(MakeTone(song, 3));  // other bytes
    EXPECT_FALSE(cache.Known(song));
    const CachedMp3 redone = cache.Get(song);
    ASSERT_TRUE(redone);
    EXPECT_TRUE(redone.converted);
}

TEST_F(ConvertCache, TheLeastRecentlyUsedGoFirstButNeverOnesInUse) {
    const CachedMp3 a = GetOnce(cache_.Path(), songs_.Join("a.flac"));
    ASSERT_TRUE(a);
    const qint64 roomForTwo = a.bytes * 2 + a.bytes / 2;
    ASSERT_TRUE(GetOnce(cache_.Path(), songs_.Join("b.flac"), roomForTwo));
    ASSERT_FALSE(GetOnce(cache_.Path(), songs_.Join("a.flac"), roomForTwo).converted);  // a used after b
    ASSERT_TRUE(GetOnce(cache_.Path(), songs_.Join("c.flac"), roomForTwo));
    EXPECT_EQ(Mp3sIn(cache_.Path()), QStringList({"a.mp3", "c.mp3"}));

    // A copy holding its MP3s keeps them, however small the bound.
    Mp3Cache holding(cache_.Path(), Mp3Settings{});
    ASSERT_TRUE(holding.Get(songs_.Join("a.flac")));
    ASSERT_TRUE(GetOnce(cache_.Path(), songs_.Join("b.flac"), 0));
    EXPECT_EQ(Mp3sIn(cache_.Path()), QStringList({"a.mp3", "b.mp3"}));
}

TEST_F(ConvertCache, AKilledConversionLeavesNothing) {
    const QByteArray song = songs_.Join("long.flac");
    ASSERT_TRUE(MakeTone(song, 120, 44100, 1));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        GetOnce(cache_.Path(), song);
        _exit(0);
    }
    // Killed once it writes its MP3, which is a nameless file in the cache's folder.
    const QByteArray procFds = "/proc/" + QByteArray::number(child) + "/fd";
    const QByteArray nameless = cache_.Join("mp3/#");
    const auto writing = [&] {
        QDirIterator it(QFile::decodeName(procFds), QDir::Files | QDir::System);
        while (it.hasNext()) {
            char target[4096];
            const ssize_t got = readlink(QFile::encodeName(it.next()).constData(), target, sizeof target);
            if (got > 0 && QByteArray(target, got).startsWith(nameless)) return true;
        }
        return false;
    };
    int status = 0;
    bool ended = false;
    const bool killedWhileWriting =
        WaitUntil([&] { return writing() || (ended = waitpid(child, &status, WNOHANG) == child); }, 60000) && !ended;
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(killedWhileWriting) << "ended " << ended << " status " << status;
    ASSERT_TRUE(WIFSIGNALED(status)) << "the conversion ended before it could be killed";
    EXPECT_EQ(Mp3sIn(cache_.Path()), QStringList());
    // The next run converts it whole.
    const CachedMp3 whole = GetOnce(cache_.Path(), song);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole.converted);
}
