// Picking what to copy from many found files: an album ticked with one command from a found
// file's menu, a range with Shift and a click or Shift+Space, everything and then nothing with
// 全选, and each row showing the folder its file is in.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "support/menus.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/searchwait.h"
#include "support/shown.h"
#include "support/windowfixture.h"
#include "window/checkrowlist.h"

namespace {
const QStringList kAlbums = {"专辑A", "专辑B", "专辑C", "专辑D", "专辑E"};
constexpr int kSongs = 12;
const QString kTick = QStringLiteral("勾选此文件夹中的文件(&F)");
const QString kUntick = QStringLiteral("取消勾选此文件夹中的文件(&U)");

QString Selected(const char* size) { return QStringLiteral("选择文件总大小：") + QString::fromLatin1(size); }

// Five albums of twelve songs of 1 MiB each, found in 流行金曲: album by album, song by song.
class Pick : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        for (const QString& album : kAlbums)
            for (int song = 1; song <= kSongs; ++song)
                root.MakeSized(
                    QStringLiteral("Tarn/流行金曲/%1/%2 歌.mp3").arg(album).arg(song, 2, 10, QChar('0')).toUtf8(),
                    1 << 20);
        OpenWindow();
        ClickRow(ui->sourceList, 0);
        ASSERT_EQ(ExpectMessage([&] { ui->searchButton->click(); }), QStringList());
        WaitForSearchEnd(ui->searchButton);
        ASSERT_EQ(List().Count(), 5 * kSongs);
    }
    CheckRowModel& List() const { return ui->sourceList->Rows(); }
    int RowOf(int album, int song) const { return album * kSongs + song - 1; }
    QPoint Centre(int row) const {
        ui->sourceList->scrollTo(List().index(row));
        return ui->sourceList->visualRect(List().index(row)).center();
    }
    void ShiftClick(int row) const {
        const QPoint at = Centre(row);
        QTest::mouseClick(ui->sourceList->viewport(), Qt::LeftButton, Qt::ShiftModifier, at);
    }
    QStringList Menu(int row, int key) const { return UseMenu(ui->sourceList, Centre(row), key); }
    // How many songs of each album are ticked, as the rows show them.
    QList<int> TickedPerAlbum() const {
        QList<int> ticked(kAlbums.size(), 0);
        for (int i = 0; i < List().Count(); ++i) {
            if (!List().Ticked(i)) continue;
            const QString path = QString::fromUtf8(ShownPath(ui->sourceList, i));
            for (int a = 0; a < kAlbums.size(); ++a) ticked[a] += path.contains(u'/' + kAlbums[a] + u'/') ? 1 : 0;
        }
        return ticked;
    }
};

TEST_F(Pick, ThreeAlbumsOfFiveWithThreeRightClicks) {
    EXPECT_EQ(Menu(RowOf(1, 5), Qt::Key_F), (QStringList{kTick, u'~' + kUntick})) << "nothing of it ticked yet";
    EXPECT_EQ(Menu(RowOf(3, 1), Qt::Key_F), (QStringList{kTick, u'~' + kUntick}));
    EXPECT_EQ(Menu(RowOf(4, 12), Qt::Key_F), (QStringList{kTick, u'~' + kUntick}));
    EXPECT_EQ(TickedPerAlbum(), (QList<int>{0, 12, 0, 12, 12}));
    EXPECT_EQ(List().TickedCount(), 36);
    EXPECT_EQ(ui->statusLine->text(), Selected("  36.00 M   "));

    // An album half ticked offers both; unticking it leaves the others as they are.
    ClickRow(ui->sourceList, RowOf(3, 2));
    EXPECT_EQ(ui->statusLine->text(), Selected("  35.00 M   "));
    EXPECT_EQ(Menu(RowOf(3, 7), Qt::Key_U), (QStringList{kTick, kUntick}));
    EXPECT_EQ(TickedPerAlbum(), (QList<int>{0, 12, 0, 0, 12}));
    EXPECT_EQ(ui->statusLine->text(), Selected("  24.00 M   "));
    EXPECT_EQ(Menu(RowOf(4, 3), Qt::Key_Escape), (QStringList{u'~' + kTick, kUntick})) << "all of it ticked";
    EXPECT_EQ(ui->statusLine->text(), Selected("  24.00 M   "));
}

TEST_F(Pick, ShiftRangesByMouseAndKeyboard) {
    ClickRow(ui->sourceList, RowOf(0, 1));
    ShiftClick(RowOf(0, 12));
    EXPECT_EQ(TickedPerAlbum(), (QList<int>{12, 0, 0, 0, 0}));
    EXPECT_EQ(ui->statusLine->text(), Selected("  12.00 M   "));

    // From the keyboard: the row clicked last, down to the keyboard's row, Shift+Space.
    ClickRow(ui->sourceList, RowOf(2, 1));
    for (int i = 1; i < kSongs; ++i) QTest::keyClick(ui->sourceList, Qt::Key_Down);
    QTest::keyClick(ui->sourceList, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(TickedPerAlbum(), (QList<int>{12, 0, 12, 0, 0}));
    EXPECT_EQ(ui->statusLine->text(), Selected("  24.00 M   "));

    // A range takes the tick the row Shift-clicked would get: here rows 5 to 8 of 专辑C go.
    ClickRow(ui->sourceList, RowOf(2, 5));
    ShiftClick(RowOf(2, 8));
    EXPECT_EQ(TickedPerAlbum(), (QList<int>{12, 0, 8, 0, 0}));
    EXPECT_EQ(ui->statusLine->text(), Selected("  20.00 M   "));
    // And upwards too: 专辑B from its last song up to its first.
    ClickRow(ui->sourceList, RowOf(1, 12));
    ShiftClick(RowOf(1, 1));
    EXPECT_EQ(TickedPerAlbum(), (QList<int>{12, 12, 8, 0, 0}));
    EXPECT_EQ(List().TickedCount(), 32);
    EXPECT_EQ(ui->statusLine->text(), Selected("  32.00 M   "));
}

TEST_F(Pick, SelectAllTicksEverythingAndASecondPressUnticksIt) {
    ClickRow(ui->sourceList, RowOf(1, 1));
    const struct {
        int ticked;
        const char* total;
    } presses[] = {{60, "  60.00 M   "}, {0, "      0 B   "}, {60, "  60.00 M   "}};
    for (const auto& press : presses) {
        ui->selectAllButton->click();
        EXPECT_EQ(List().TickedCount(), press.ticked);
        EXPECT_EQ(ui->statusLine->text(), Selected(press.total));
        EXPECT_EQ(ui->selectAllButton->text(), QStringLiteral("全选(&A)"));
    }
    // With one row unticked, 全选 ticks again rather than clearing.
    ClickRow(ui->sourceList, RowOf(4, 4));
    ui->selectAllButton->click();
    EXPECT_EQ(List().TickedCount(), 60);
}

// The rows of one album read together: after the size, the folder below the searched place.
TEST_F(Pick, EachRowShowsItsFolderAfterItsSize) {
    for (int album = 0; album < kAlbums.size(); ++album) {
        const QString drawn = DrawnRowText(ui->sourceList, RowOf(album, 3));
        EXPECT_TRUE(drawn.startsWith(QStringLiteral("03 歌.mp3"))) << drawn.toStdString();
        EXPECT_TRUE(drawn.endsWith(QStringLiteral("|1024.00 K|流行金曲/") + kAlbums[album])) << drawn.toStdString();
    }
}

class LongFolders : public WindowFixture {};

// A folder too long for its column is cut in the middle, so where it begins and ends both show;
// the row never reaches past the list, and its tooltip has the full path.
TEST_F(LongFolders, AreCutInTheMiddleWithinTheList) {
    const QByteArray deep = "Tarn/流行金曲/华语流行经典合集第一辑/周杰伦/2003 叶惠美 (Limited Edition)/CD1";
    root.MakeSized(deep + "/01 以父之名.mp3", 1 << 20);
    root.MakeSized("Tarn/流行金曲/a.mp3", 5);
    OpenWindow();
    ClickRow(ui->sourceList, 0);
    ASSERT_EQ(ExpectMessage([&] { ui->searchButton->click(); }), QStringList());
    WaitForSearchEnd(ui->searchButton);
    ASSERT_EQ(ui->sourceList->Rows().Count(), 2);
    const QString drawn = DrawnRowText(ui->sourceList, 1);
    const QString folder = drawn.section(u'|', 2);
    EXPECT_TRUE(folder.startsWith(QStringLiteral("流行金曲/"))) << drawn.toStdString();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/CD1"))) << drawn.toStdString();
    EXPECT_TRUE(folder.contains(QChar(0x2026))) << drawn.toStdString();
    const QFontMetrics metrics(ui->sourceList->font());
    EXPECT_LT(metrics.horizontalAdvance(drawn), ui->sourceList->viewport()->width());
    EXPECT_FALSE(ui->sourceList->horizontalScrollBar()->isVisible());
    EXPECT_EQ(DrawnRowText(ui->sourceList, 0).section(u'|', 2), QStringLiteral("流行金曲")) << "found right in it";
    const CheckRowModel& rows = ui->sourceList->Rows();
    EXPECT_TRUE(ShownText(rows.data(rows.index(1), Qt::ToolTipRole).toString())
                    .startsWith(QString::fromUtf8(program + '/' + deep.mid(5) + "/01 以父之名.mp3\n")));
}
}  // namespace
