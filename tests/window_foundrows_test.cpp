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

}  // namespace
