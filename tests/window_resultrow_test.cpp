/*
 * Checks the row text CheckRowModel builds for found files handed to AppendFound, and that each
 * new row starts unticked.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "support/qtprint.h"
#include "window/checkrowmodel.h"

namespace {

// What a found file's row shows: display name | size text | byte count | full path.
TEST(ResultRow, ShowsNameSizeByteCountAndPath) {
    // Names are padded with spaces to 56 characters: abc.mp3 is 7 characters plus 49 spaces,
    // a|5|b.mp3 is 9 plus 47.
    struct Case {
        QByteArray path;
        qint64 bytes;
        QString text;
    } const cases[] = {
        {"/music/abc.mp3", 5242880,
         QStringLiteral("abc.mp3") + QString(49, QLatin1Char(' ')) +
             QStringLiteral("|   5.00 M   |5242880|/music/abc.mp3")},
        {"/big.mp3", 5368709125,
         QStringLiteral("big.mp3") + QString(49, QLatin1Char(' ')) +
             QStringLiteral("|   5.00 G   |5368709125|/big.mp3")},
        {"/x/a|5|b.mp3", 100,
         QStringLiteral("a|5|b.mp3") + QString(47, QLatin1Char(' ')) +
             QStringLiteral("|    100 B   |100|/x/a|5|b.mp3")},
    };
    CheckRowModel list;
    std::vector<FoundFile> files;
    for (const Case& c : cases) files.push_back({c.path, c.bytes});
    list.AppendFound(std::move(files));
    ASSERT_EQ(list.Count(), 3);
    for (int i = 0; i < list.Count(); ++i) {
        // 5368709125 bytes is 5 GiB plus 5 bytes, so the size text shows 5.00 G while the byte
        // count keeps every byte; bars in a name stay as they are.
        EXPECT_EQ(list.Text(i), cases[i].text);
        EXPECT_FALSE(list.Ticked(i));
    }
}

}  // namespace
