// Closing the real program's window ends its process at once, whatever its searches still wait
// on: the staged binary as its own process on a virtual display, worked with real clicks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <memory>

#include "support/fakeudisks.h"
#include "support/qtprint.h"
#include "support/slowstick.h"
#include "support/tempfolder.h"
#include "support/xsession.h"

namespace {
const QSize kWindowSize(689, 458);
// Centres of controls in the window's client area, in pixels (twips / 15).
const QPoint kFirstSourceRow(288, 8);
const QPoint kFind(212, 204);

// The program's main window once it shows; "" when it does not within 20 s.
QString WaitForWindow(const XSession& x) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
        for (const QString& id : x.WindowsNamed(QStringLiteral("Tarn")))
            if (x.Geometry(id).size() == kWindowSize) return id;
        QThread::msleep(100);
    }
    return {};
}

// A stick that stops answering while a search reads it, as a failing one holds every read for
// minutes: the search is stopped, then the window closed.
TEST(CloseWindow, EndsTheProcessWhileAStoppedSearchWaitsOnAStickThatDoesNotAnswer) {
    SlowStick stick(0);
    REQUIRE_MOUNTED(stick);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(mkdir(stick.BackingPath() + "/歌" + QByteArray::number(i), 0755), 0);
    FakeUdisks::Instance().Reset();
    XSession x;
    TempFolder folder;
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARN_BINARY), QFile::decodeName(folder.Join("tarn"))));
    ASSERT_EQ(symlink(stick.Path().constData(), folder.Join("卡").constData()), 0);  // the one category

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.Display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QString::fromLatin1(FakeUdisks::Instance().Address()));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QFile::decodeName(folder.Join("tarn")), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString window = WaitForWindow(x);
    ASSERT_FALSE(window.isEmpty()) << "the window did not appear";
    const QPoint origin = x.Geometry(window).topLeft();

    stick.Freeze();
    x.Click(origin + kFirstSourceRow);
    x.Click(origin + kFind);  // the search waits on the stick
    QThread::msleep(300);
    x.Click(origin + kFind);  // and is stopped, still waiting
    QThread::msleep(300);
    ASSERT_EQ(program.state(), QProcess::Running);

    QElapsedTimer clock;
    clock.start();
    x.Close(window);
    const bool ended = program.waitForFinished(5000);
    const qint64 endedMs = clock.elapsed();
    stick.Thaw();
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    EXPECT_TRUE(ended) << "the process outlived its window";
    EXPECT_LT(endedMs, 2000);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}
}  // namespace
