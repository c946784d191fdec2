// A stick used on Windows holds the songs its user deleted, renamed, in its recycle bin, and
// Windows' own folders: searched as a source, none of them is listed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "search/entryname.h"
#include "search/searchjob.h"
#include "support/fatimage.h"
#include "support/qtprint.h"

namespace {

std::vector<QByteArray> Found(const QByteArray& root) {
    SearchJob search(QStringLiteral(".mp3&"), {root});
    search.Start();
    EXPECT_TRUE(search.WaitEnded(std::chrono::seconds(60)));
    std::vector<QByteArray> paths;
    for (const FoundFile& file : search.Take()) paths.push_back(file.path.mid(root.size() + 1));
    return paths;
}

// What Windows leaves at a stick's root, as it spells it and as other tools do, and the same
// folders inside a folder a whole stick was once copied into.
const char* const kLeftByWindows[] = {
    "$RECYCLE.BIN/S-1-5-21-1004/$R0AB12.mp3",
    "$Recycle.Bin/$RX1.mp3",
    "RECYCLER/S-1-5-21/Dc1.mp3",
    "recycler/old.mp3",
    "System Volume Information/tracking.mp3",
    "backup/$RECYCLE.BIN/$R77.mp3",
    "backup/System Volume Information/x.mp3",
    ".Trash-1000/files/gone.mp3",
    "._song.mp3",
};

TEST(WindowsFolders, RecycleBinsAndSystemFoldersAreNotSearchedOnFat32) {
    FatImage stick(FatKind::Fat32, 80 << 20);
    REQUIRE_MOUNTED(stick);
    const auto write = [&](const QByteArray& rel) {
        const QByteArray path = stick.Path() + "/" + rel;
        const qsizetype slash = path.lastIndexOf('/');
        QByteArray folder;
        for (const QByteArray& part : path.left(slash).mid(stick.Path().size() + 1).split('/')) {
            folder += "/" + part;
            mkdir((stick.Path() + folder).constData(), 0755);
        }
        FILE* file = fopen(path.constData(), "w");
        ASSERT_NE(file, nullptr) << path.constData();
        fputs("song", file);
        fclose(file);
    };
    for (const char* rel : kLeftByWindows) write(rel);
    for (const char* rel : {"song.mp3", "music/a.mp3", "music/RECYCLED.mp3", "backup/b.mp3"}) write(rel);

    EXPECT_EQ(Found(stick.Path()),
              (std::vector<QByteArray>{"song.mp3", "backup/b.mp3", "music/a.mp3", "music/RECYCLED.mp3"}));
}

TEST(WindowsFolders, OnlyThoseNamesInAnyCase) {
    for (const char* name : {"$RECYCLE.BIN", "$recycle.bin", "RECYCLER", "Recycler", "System Volume Information",
                             "SYSTEM VOLUME INFORMATION"})
        EXPECT_TRUE(IsWindowsOwnFolder(name)) << name;
    for (const char* name : {"RECYCLED", "$RECYCLE", "System Volume", "recycle.bin", "System Volume Information 2", ""})
        EXPECT_FALSE(IsWindowsOwnFolder(name)) << name;
}

}  // namespace
