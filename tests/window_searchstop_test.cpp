#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include "support/modal.h"
#include "support/qtprint.h"
#include "support/searchwait.h"
#include "support/slowstick.h"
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
        ClickRow(ui->List1, int(RowTexts(ui->List1).indexOf(source)));

    stick.Freeze();
    ASSERT_EQ(ExpectMessage([&] { ui->Find->click(); }), QStringList());
    ASSERT_EQ(ui->Find->text(), QStringLiteral("停止(&T)")) << "the search waits on the stick";
    QElapsedTimer clock;
    clock.start();
    ui->Find->click();
    const qint64 stopMs = clock.elapsed();
    EXPECT_LT(stopMs, 1000) << "the window did not wait for the stick";
    EXPECT_EQ(ui->Find->text(), QStringLiteral("搜索(&S)"));
    EXPECT_TRUE(ui->Lmsg->text().startsWith(QStringLiteral("搜索已停止，共找到"))) << ui->Lmsg->text().toStdString();
    const QStringList stopped = RowTexts(ui->List1);

    stick.Thaw();
    for (int i = 0; i < 30; ++i) QApplication::processEvents(), QThread::msleep(10);
    EXPECT_EQ(RowTexts(ui->List1), stopped) << "nothing more comes from the stopped search";

    ASSERT_EQ(ExpectMessage([&] { ui->Find->click(); }), QStringList());
    WaitForSearchEnd(ui->Find);
    EXPECT_EQ(ui->List1->Rows().Count(), 2) << "the stick's song and the folder's";
}

}  // namespace
