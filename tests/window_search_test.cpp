#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolTip>
#include <algorithm>

#include "support/modal.h"
#include "support/qtprint.h"
#include "support/searchwait.h"
#include "support/shown.h"
#include "support/windowfixture.h"
#include "window/checkrowlist.h"

namespace {
const QString kNoCondition = QStringLiteral("请选择搜索条件！");
const QString kNoSource = QStringLiteral("请选择来源路径！");

QString FoundStatus(int count, const char* size) {
    return QStringLiteral("共找到%1个文件，总大小：").arg(count) + QString::fromLatin1(size);
}
QString SelectedStatus(const char* size) { return QStringLiteral("选择文件总大小：") + QString::fromLatin1(size); }

// A file of the given size in any folder, its parent folder made first.
void MakeFileAt(const QByteArray& path, off_t bytes) {
    mkdir(path.left(path.lastIndexOf('/')).constData(), 0755);
    ASSERT_EQ(truncate(path.constData(), 0), -1) << "already there: " << path.toStdString();
    FILE* file = fopen(path.constData(), "w");
    ASSERT_NE(file, nullptr);
    fclose(file);
    ASSERT_EQ(truncate(path.constData(), bytes), 0);
}

class SearchWindow : public WindowFixture {
  protected:
    // The source list's row whose text (a category folder's name, a drive's) begins with name.
    int RowOf(const QByteArray& name) const {
        for (int i = 0; i < List().Count(); ++i)
            if (List().Text(i).startsWith(QString::fromUtf8(name))) return i;
        ADD_FAILURE() << "no row " << name.toStdString();
        return 0;
    }
    void Tick(const QByteArray& name) { ClickRow(ui->sourceList, RowOf(name)); }
    // Clicks the search button; returns the texts of the message boxes it showed (each closed with OK).
    QStringList Search() {
        // A search of drives begins once UDisks2 has said they are still those listed: what it
        // says meanwhile shows while the search button is the search's stop.
        return ExpectMessage([&] {
            ui->searchButton->click();
            WaitForSearchEnd(ui->searchButton);
        });
    }
    CheckRowModel& List() const { return ui->sourceList->Rows(); }
    QList<QByteArray> FoundPaths() const {
        QList<QByteArray> paths;
        for (int i = 0; i < List().Count(); ++i) paths << ShownPath(ui->sourceList, i);
        return paths;
    }
};

TEST_F(SearchWindow, SearchOfTickedFoldersListsTheirFilesAndReportsCountAndTotal) {
    root.MakeSized("Tarn/流行金曲/a.mp3", 2097152);
    root.MakeSized("Tarn/流行金曲/专辑/b.mp3", 2097152);
    root.MakeSized("Tarn/老歌/c.MP3", 1048576);
    root.MakeSized("Tarn/老歌/cover.jpg", 999);
    root.MakeSized("Tarn/不选/d.mp3", 77);
    OpenWindow();
    Tick("流行金曲");
    Tick("老歌");
    EXPECT_EQ(Search(), QStringList());
    EXPECT_EQ(ui->statusLine->text(), FoundStatus(3, "   5.00 M   "));
    EXPECT_FALSE(ShowsSources(*ui));
    // Roots in row order (folders listed by pinyin: 老歌 before 流行金曲), each folder's files
    // before its sub-folders.
    EXPECT_EQ(FoundPaths(), (QList<QByteArray>{program + "/老歌/c.MP3", program + "/流行金曲/a.mp3",
                                               program + "/流行金曲/专辑/b.mp3"}));
    EXPECT_EQ(List().TickedCount(), 0);
}

// The row shows the name, the size and, once scrolled to, the folder; hovering shows it all.
TEST_F(SearchWindow, HoveringOverAFoundFileShowsItsFullPathAndSizeInBytes) {
    root.MakeSized("Tarn/流行金曲/很长的专辑名/第一首.mp3", 5242880);
    OpenWindow();
    Tick("流行金曲");
    EXPECT_EQ(Search(), QStringList());
    ASSERT_EQ(List().Count(), 1);
    const QPoint at = ui->sourceList->visualRect(List().index(0)).center();
    QHelpEvent hover(QEvent::ToolTip, at, ui->sourceList->viewport()->mapToGlobal(at));
    QApplication::sendEvent(ui->sourceList->viewport(), &hover);
    EXPECT_EQ(ShownToolTip(),
              QString::fromUtf8(program + "/流行金曲/很长的专辑名/第一首.mp3") + QStringLiteral("\n5242880 字节"));
    QToolTip::hideText();
}

TEST_F(SearchWindow, RefusalsComeFirstForTheFilterThenForTheRootsAndChangeNothing) {
    root.MakeFolder("Tarn/流行金曲");
    OpenWindow();
    const struct {
        bool filter;
        bool root;
        QStringList shown;
    } cases[] = {
        {false, false, {kNoCondition}},
        {false, true, {kNoCondition}},
        {true, false, {kNoSource}},
    };
    for (const auto& c : cases) {
        if (ui->extensionBoxes[0]->isChecked() != c.filter) ui->extensionBoxes[0]->click();
        if (List().Ticked(0) != c.root) ClickRow(ui->sourceList, 0);
        const QString status = ui->statusLine->text();
        EXPECT_EQ(Search(), c.shown) << c.filter << c.root;
        EXPECT_EQ(List().Count(), 1);
        EXPECT_EQ(List().Ticked(0), c.root);
        EXPECT_TRUE(ShowsSources(*ui));
        EXPECT_EQ(ui->statusLine->text(), status);
    }
}

// 网络资源 is refused and leaves the sources as they were: the ticked folder is still searched.
TEST_F(SearchWindow, NetworkSourcesLeaveTheTickedSourcesToSearch) {
    root.WriteFile("Tarn/流行金曲/a.mp3", "x");
    OpenWindow();
    Tick("流行金曲");
    EXPECT_EQ(ExpectMessage([&] { ui->sourceKind[2]->click(); }),
              QStringList{QStringLiteral("普通版不能下载网络资源！")});
    EXPECT_EQ(Search(), QStringList());
    EXPECT_EQ(List().Count(), 1);
    EXPECT_EQ(ui->statusLine->text(), FoundStatus(1, "      1 B   "));
    EXPECT_FALSE(ShowsSources(*ui));
}

TEST_F(SearchWindow, TickedDrivesAreSearchedAtTheirMountPointWhileDrivesAreChosen) {
    const QString stick = fake.AddDrive({});
    const QByteArray mount = fake.MountPoint(stick);
    MakeFileAt(mount + "/music/song.mp3", 1536);
    OpenWindow();
    ui->sourceKind[1]->click();
    ASSERT_EQ(List().Count(), 1);
    const QByteArray letter = List().Text(0).left(2).toUtf8();
    ClickRow(ui->sourceList, 0);
    EXPECT_EQ(Search(), QStringList());
    EXPECT_EQ(FoundPaths(), QList<QByteArray>{mount + "/music/song.mp3"});
    EXPECT_EQ(ui->statusLine->text(), FoundStatus(1, "   1.50 K   "));

    // The same roots with category folders chosen name folders of the program folder.
    ui->sourceKind[0]->click();
    EXPECT_EQ(Search(), QStringList());
    EXPECT_EQ(List().Count(), 0);
    EXPECT_EQ(ui->statusLine->text(), FoundStatus(0, "      0 B   "));

    // A stick pulled out after it was ticked is searched no more: the user is told and chooses again.
    ui->sourceKind[1]->click();
    ClickRow(ui->sourceList, 0);
    fake.RemoveDrive(stick);
    EXPECT_EQ(Search(),
              QStringList{QStringLiteral("驱动器%1已拔出或已更换，请重新选择。").arg(QString::fromUtf8(letter))});
    EXPECT_EQ(List().Count(), 0) << "the list shows the drives there now";
    EXPECT_TRUE(ShowsSources(*ui));
    EXPECT_EQ(Search(), QStringList{kNoSource});
}

TEST_F(SearchWindow, SecondSearchDiscardsRowsTicksAndTheSelectedTotal) {
    root.MakeSized("Tarn/流行金曲/a.mp3", 5242880);
    root.MakeSized("Tarn/流行金曲/b.mp3", 1024);
    OpenWindow();
    Tick("流行金曲");
    Search();
    ClickRow(ui->sourceList, 0);
    ASSERT_NE(ui->statusLine->text(), SelectedStatus("      0 B   "));
    root.WriteFile("Tarn/流行金曲/c.mp3", "x");
    EXPECT_EQ(Search(), QStringList());
    EXPECT_EQ(List().Count(), 3);
    EXPECT_EQ(List().TickedCount(), 0);
    EXPECT_EQ(ui->sourceList->CurrentRow(), -1);
    EXPECT_EQ(ui->statusLine->text(), FoundStatus(3, "   5.00 M   "));
    ClickRow(ui->sourceList, int(FoundPaths().indexOf(program + "/流行金曲/c.mp3")));
    EXPECT_EQ(ui->statusLine->text(), SelectedStatus("      1 B   ")) << "the selected total starts again from nothing";
}

TEST_F(SearchWindow, TickingResultRowsKeepsTheSelectedTotal) {
    root.MakeSized("Tarn/流行金曲/a.mp3", 5242880);
    root.MakeSized("Tarn/流行金曲/b|1536|c.mp3", 512);  // a bar in the name changes nothing
    OpenWindow();
    Tick("流行金曲");
    Search();
    const int big = FoundPaths().indexOf(program + "/流行金曲/a.mp3");
    ASSERT_GE(big, 0);
    ClickRow(ui->sourceList, big);
    EXPECT_EQ(ui->statusLine->text(), SelectedStatus("   5.00 M   "));
    ClickRow(ui->sourceList, 1 - big);
    EXPECT_EQ(ui->statusLine->text(), SelectedStatus("   5.00 M   "));
    ClickRow(ui->sourceList, big);
    EXPECT_EQ(ui->statusLine->text(), SelectedStatus("    512 B   "));
    ClickRow(ui->sourceList, 1 - big);
    EXPECT_EQ(ui->statusLine->text(), SelectedStatus("      0 B   "));
}

// The keyboard alone can tick: with no current row, space ticks the first row and makes it current.
TEST_F(SearchWindow, SpaceWithoutACurrentRowTicksTheFirstRow) {
    root.MakeSized("Tarn/流行金曲/a.mp3", 5242880);
    OpenWindow();
    Tick("流行金曲");
    Search();
    ASSERT_EQ(ui->sourceList->CurrentRow(), -1);
    QTest::keyClick(ui->sourceList, Qt::Key_Space);
    EXPECT_EQ(ui->statusLine->text(), SelectedStatus("   5.00 M   "));
    EXPECT_EQ(List().TickedCount(), 1);
    EXPECT_EQ(ui->sourceList->CurrentRow(), 0);
}

TEST_F(SearchWindow, SelectAllOfResultsSelectsTheWholeFoundTotal) {
    root.MakeSized("Tarn/流行金曲/a.mp3", 1024);
    root.MakeSized("Tarn/流行金曲/b.mp3", 512);
    OpenWindow();
    Tick("流行金曲");
    Search();
    ClickRow(ui->sourceList, 0);  // ticked before: select all does not count it twice
    ui->selectAllButton->click();
    EXPECT_EQ(List().TickedCount(), 2);
    EXPECT_EQ(ui->statusLine->text(), SelectedStatus("   1.50 K   "));
    ClickRow(ui->sourceList, 1);
    EXPECT_EQ(ui->statusLine->text(),
              SelectedStatus(ShownPath(ui->sourceList, 1).endsWith("/b.mp3") ? "   1024 B   " : "    512 B   "));
    // Results are no roots: the next search searches the folder ticked before.
    root.MakeSized("Tarn/流行金曲/c.mp3", 1);
    EXPECT_EQ(Search(), QStringList());
    EXPECT_EQ(List().Count(), 3);
}

TEST_F(SearchWindow, SelectAllOfSourcesMakesEveryRowARoot) {
    root.WriteFile("Tarn/流行金曲/a.mp3", "x");
    root.WriteFile("Tarn/老歌/b.mp3", "xx");
    OpenWindow();
    ui->selectAllButton->click();
    EXPECT_EQ(List().TickedCount(), 2);
    EXPECT_EQ(ui->statusLine->text(), SelectedStatus("      0 B   "));
    Search();
    EXPECT_EQ(List().Count(), 2) << "both folders searched";

    // Back to the sources: select all then shows the total of the last search.
    ui->sourceKind[0]->click();
    ui->selectAllButton->click();
    EXPECT_EQ(ui->statusLine->text(), SelectedStatus("      3 B   "));
}

TEST_F(SearchWindow, SelectAllOfAnEmptyListTicksNothing) {
    OpenWindow();
    ASSERT_EQ(List().Count(), 0);
    ui->selectAllButton->click();
    EXPECT_EQ(ui->statusLine->text(), SelectedStatus("      0 B   "));
    EXPECT_EQ(Search(), QStringList{kNoSource});
}

TEST_F(SearchWindow, CategoryNamesAreSearchedAsThemselves) {
    const QByteArray odd("\xc1\xf7\xd0\xd0 mix");  // code page 936 bytes, not valid UTF-8
    root.WriteFile("Tarn/" + odd + "/a.mp3", "x");
    root.WriteFile("Tarn/Rock, Pop/b.mp3", "x");
    root.WriteFile("Tarn/Rock/not-this.mp3", "x");
    root.WriteFile("Tarn/ Pop/nor-this.mp3", "x");
    OpenWindow();
    Tick(odd);
    Tick("Rock, Pop");
    Search();
    QList<QByteArray> paths = FoundPaths();
    std::sort(paths.begin(), paths.end());
    // The odd name shows as well as it can be; the file was found, so its folder was searched.
    const QByteArray shownOdd = QFile::encodeName(QFile::decodeName(program + "/" + odd + "/a.mp3"));
    EXPECT_EQ(paths, (QList<QByteArray>{program + "/Rock, Pop/b.mp3", shownOdd}));
    unlink((program + "/" + odd + "/a.mp3").constData());
    rmdir((program + "/" + odd).constData());
}
}  // namespace
