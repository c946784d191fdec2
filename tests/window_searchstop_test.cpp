#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolTip>

#include "support/filefixtures.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/searchwait.h"
#include "support/shown.h"
#include "support/slowstick.h"
#include "support/waituntil.h"
#include "support/windowfixture.h"

namespace {

// A search stopped while a stick holds its reads (a failing one can for minutes): the window
// answers at once with what was found, lists nothing the stopped search finds later, and the
// next search runs as any other.
class SearchStop : public WindowFixture {};

TEST_F(SearchStop, AStickHoldingItsReadsNeverHoldsTheWindow) {
    SlowStick stick(0);
    REQUIRE_MOUNTED(stick);
    root.WriteFile("Tarn/来源/a.mp3", "a");
    ASSERT_EQ(mkdir(stick.BackingPath() + "/歌", 0755), 0);
    ASSERT_EQ(symlink(stick.Path().constData(), InProgram("卡").constData()), 0);
    QFile song(QFile::decodeName(stick.BackingPath() + "/歌/b.mp3"));
    ASSERT_TRUE(song.open(QIODevice::WriteOnly));
    song.close();
    OpenWindow();
    for (const QString& source : {QStringLiteral("卡"), QStringLiteral("来源")})
        ClickRow(ui->sourceList, int(RowTexts(ui->sourceList).indexOf(source)));

    stick.Freeze();
    ASSERT_EQ(ExpectMessage([&] { ui->searchButton->click(); }), QStringList());
    ASSERT_EQ(ui->searchButton->text(), QStringLiteral("停止(&T)")) << "the search waits on the stick";
    QElapsedTimer clock;
    clock.start();
    ui->searchButton->click();
    const qint64 stopMs = clock.elapsed();
    EXPECT_LT(stopMs, 1000) << "the window did not wait for the stick";
    EXPECT_EQ(ui->searchButton->text(), QStringLiteral("搜索(&S)"));
    EXPECT_TRUE(ui->statusLine->text().startsWith(QStringLiteral("已停止："))) << ui->statusLine->text().toStdString();
    const QStringList stopped = RowTexts(ui->sourceList);

    stick.Thaw();
    for (int i = 0; i < 30; ++i) QApplication::processEvents(), QThread::msleep(10);
    EXPECT_EQ(RowTexts(ui->sourceList), stopped) << "nothing more comes from the stopped search";

    ASSERT_EQ(ExpectMessage([&] { ui->searchButton->click(); }), QStringList());
    WaitForSearchEnd(ui->searchButton);
    EXPECT_EQ(ui->sourceList->Rows().Count(), 2) << "the stick's song and the folder's";
}

// What resting the mouse on the status line shows: its whole text when it is cut, else nothing.
QString ToolTipOf(QLabel* label) {
    QToolTip::hideText();
    const QPoint at = label->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, label->mapToGlobal(at));
    QApplication::sendEvent(label, &help);
    return ShownToolTip();
}

// A search stopped after finding many files in all, and a large total: the status line says so
// whole at the window's size, the count and the total included.
TEST_F(SearchStop, TheStatusOfAStoppedSearchIsShownWhole) {
    SlowStick stick(0);
    REQUIRE_MOUNTED(stick);
    struct Case {
        int files;
        const char* status;
    } const cases[] = {{3, "已停止：共999.00 G，4个文件"}, {109'000, "已停止：共999.00 G，109001个文件"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        TearDown();
        SetUp();
        // The files in a folder of their own, searched before the stick, which holds the search.
        root.MakeFolder("Tarn/来源");
        TmpfsMount quick(InProgram("来源"), "size=16m");
        for (int i = 0; i < c.files; ++i) {
            const QByteArray name = InProgram("来源/" + QByteArray::number(i).rightJustified(6, '0') + ".mp3");
            ::close(::open(name.constData(), O_CREAT | O_WRONLY, 0644));
        }
        const int big = ::open(InProgram("来源/999G.mp3").constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(big, 0);
        ASSERT_EQ(::ftruncate(big, qint64(999) << 30), 0);  // sparse: no room taken
        ::close(big);
        ASSERT_EQ(symlink(stick.Path().constData(), InProgram("这卡").constData()), 0);
        OpenWindow();
        for (const QString& source : {QStringLiteral("来源"), QStringLiteral("这卡")})
            ClickRow(ui->sourceList, int(RowTexts(ui->sourceList).indexOf(source)));

        stick.Freeze();
        ASSERT_EQ(ExpectMessage([&] { QTest::mouseClick(ui->searchButton, Qt::LeftButton); }), QStringList());
        // Every file of 来源 listed, while the search waits on the stick.
        ASSERT_TRUE(WaitUntil([&] { return ui->sourceList->Rows().Count() == c.files + 1; }, 60000));
        ASSERT_EQ(ui->searchButton->text(), QStringLiteral("停止(&T)"));
        QTest::mouseClick(ui->searchButton, Qt::LeftButton);
        stick.Thaw();
        EXPECT_EQ(ui->statusLine->text(), QString::fromUtf8(c.status));
        EXPECT_EQ(ToolTipOf(ui->statusLine), QString()) << "cut short at the window's size";
        ui.reset();
        window.reset();
        unlink(InProgram("这卡").constData());
    }
}

}  // namespace
