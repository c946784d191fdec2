// A search's found files, as the list keeps them: every path and size comes back as found, in
// order, however the batches fall and however long a path is.
#include <gtest/gtest.h>

#include "support/qtprint.h"
#include "window/checkrowmodel.h"

namespace {

// A path of the given length whose bytes say which row it is, so that a row given another
// row's bytes, or bytes cut at a wrong place, shows.
QByteArray PathOf(int row, qsizetype length) {
    const QByteArray letters = "abcdefghijklmnopqrstuvwxyz";
    const QByteArray rotated = letters.mid(row % 26) + letters.left(row % 26);
    QByteArray path = "/" + QByteArray::number(row) + "/";
    while (path.size() < length) path += rotated;
    return path.left(length);
}

TEST(FoundRows, KeepEveryPathAndSizeAcrossBatchesOfAnySize) {
    // Enough rows and path bytes to run over several of the list's blocks of each kind, one
    // path longer than a block, and names that are not UTF-8.
    std::vector<FoundFile> all;
    for (int row = 0; row < 80'000; ++row) all.push_back({PathOf(row, 8 + (row * 37) % 300), qint64(row) * 1001});
    all[40'000].path = PathOf(40'000, 3 * 1024 * 1024 + 17);
    all[50'000].path = "/\xff\xfe/\x80.mp3";
    all[50'001].path = "/a|1|b\\c.mp3";

    CheckRowModel list;
    const size_t batches[] = {1, 0, 32'767, 2, 40'000, 7'230};
    size_t next = 0;
    for (size_t size : batches) {
        std::vector<FoundFile> batch(all.begin() + qsizetype(next), all.begin() + qsizetype(next + size));
        list.AppendFound(std::move(batch));
        next += size;
    }
    ASSERT_EQ(next, all.size());
    ASSERT_EQ(list.Count(), int(all.size()));
    for (int i = 0; i < list.Count(); ++i) {
        const CheckRow row = list.Row(i);
        if (row.native != all[size_t(i)].path || row.bytes != double(all[size_t(i)].bytes)) {
            ADD_FAILURE() << "row " << i << " reads " << row.native.left(40).toStdString() << " of " << row.bytes
                          << " bytes";
            break;
        }
    }

    // What a copy takes: the ticked rows, in order, with their paths whole.
    for (int i : {0, 32'767, 32'768, 40'000, 50'000, 79'999}) list.SetTicked(i, true);
    const std::vector<FoundFile> ticked = list.TickedFound();
    ASSERT_EQ(ticked.size(), 6u);
    EXPECT_EQ(ticked[3].path, all[40'000].path);
    EXPECT_EQ(ticked[4].path, all[50'000].path);
    EXPECT_EQ(ticked[5].bytes, all[79'999].bytes);

    // The totals the status line shows follow every tick and untick, counting no row twice.
    qint64 allBytes = 0;
    for (const FoundFile& file : all) allBytes += file.bytes;
    EXPECT_EQ(list.FoundBytes(), allBytes);
    qint64 tickedBytes = 0;
    for (const FoundFile& file : ticked) tickedBytes += file.bytes;
    EXPECT_EQ(list.TickedFoundBytes(), tickedBytes);
    list.SetTicked(79'999, true);
    list.SetTicked(0, false);
    list.SetTicked(0, false);
    EXPECT_EQ(list.TickedFoundBytes(), tickedBytes - all[0].bytes);
    list.Toggle(32'767);
    EXPECT_EQ(list.TickedFoundBytes(), tickedBytes - all[0].bytes - all[32'767].bytes);
    list.TickAll();
    EXPECT_EQ(list.TickedFoundBytes(), allBytes);

    // Cleared and filled again, the list holds only the new rows.
    list.Clear();
    list.AppendFound({{"/new.mp3", 5}});
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Row(0).native, "/new.mp3");
    EXPECT_EQ(list.TickedCount(), 0);
    EXPECT_EQ(list.FoundBytes(), 5);
    EXPECT_EQ(list.TickedFoundBytes(), 0);
}

// Ranges and folders are ticked a word of rows at a time: every row of the range and no other
// changes, the count and the sizes follow, wherever the range's ends fall in a word.
TEST(FoundRows, RangesTickExactlyTheirRowsAndReportTheirSizes) {
    CheckRowModel list;
    list.AddTextRow(QStringLiteral("not a found file"));  // found rows come after other rows
    std::vector<FoundFile> files;
    for (int row = 0; row < 300; ++row) files.push_back({"/a/" + QByteArray::number(row), qint64(row) + 1});
    list.AppendFound(std::move(files));
    const struct {
        int first, last;
        bool ticked;
        double bytes;  // what the range adds to the ticked sizes
        int count;     // rows ticked after it
    } steps[] = {
        {70, 10, true, 61 * 40, 61},                   // rows 10..70 hold files 9..69; either end may come first
        {60, 200, true, (71 + 200) * 130 / 2.0, 191},  // overlapping: only rows not ticked yet count
        {64, 64, false, -64, 190},
        {1, 300, false, -(201 * 200 / 2.0 - 64 - 45), 0},
        {0, 300, true, 300 * 301 / 2.0, 301},  // the text row too, worth nothing
    };
    for (const auto& s : steps) {
        EXPECT_EQ(list.SetTickedRange(s.first, s.last, s.ticked), s.bytes) << s.first << ".." << s.last;
        EXPECT_EQ(list.TickedCount(), s.count) << s.first << ".." << s.last;
        EXPECT_EQ(list.TickedIn(0, 300), s.count);
        EXPECT_EQ(int(list.TickedFound().size()), s.count - (list.Ticked(0) ? 1 : 0));
    }
}

// A folder's rows are where its files were found, in every run: a folder searched from two
// places comes twice.
TEST(FoundRows, AFoldersRowsAreEveryRunOfIt) {
    CheckRowModel list;
    list.AppendFound({{"/m/A/1.mp3", 1}, {"/m/A/2.mp3", 2}, {"/m/A/sub/1.mp3", 4}});
    list.AppendFound({{"/m/A/sub/2.mp3", 8}, {"/m/B/1.mp3", 16}, {"/m/A/3.mp3", 32}, {"/top.mp3", 64}});
    using Rows = std::vector<std::pair<int, int>>;
    EXPECT_EQ(list.FolderRows(1), (Rows{{0, 1}, {5, 5}}));
    EXPECT_EQ(list.FolderRows(2), (Rows{{2, 3}})) << "a run goes on across batches";
    EXPECT_EQ(list.FolderRows(4), (Rows{{4, 4}}));
    EXPECT_EQ(list.FolderRows(6), (Rows{{6, 6}}));
    list.Clear();
    list.AppendFound({{"/m/A/4.mp3", 1}});
    EXPECT_EQ(list.FolderRows(0), (Rows{{0, 0}})) << "nothing of the search before";
}

}  // namespace
