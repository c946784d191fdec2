#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "drives/busprobe.h"
#include "drives/drives.h"
#include "drives/drivewatcher.h"
#include "support/fakeudisks.h"
#include "support/listdrives.h"
#include "support/waituntil.h"

// This binary's first use of the bus meets a daemon that accepts connections and never answers:
// nothing that asks for drives may wait on it for long, and the drives show once it answers.
TEST(BusTest, ADaemonThatDoesNotAnswerHoldsNothingUpAndIsFollowedWhenItAnswers) {
    FakeUdisks& fake = FakeUdisks::Instance();
    fake.Reset();
    const QString block = fake.AddDrive({.name = "sdb"});
    fake.PauseBus();

    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(RemovableDrives().isEmpty());
    EXPECT_LT(clock.elapsed(), 2000);

    DriveWatcher watcher;
    clock.restart();
    watcher.Start();
    EXPECT_LT(clock.elapsed(), 100) << "Start waited for the bus";
    WaitUntil([] { return false; }, 1000);
    EXPECT_TRUE(watcher.Drives().isEmpty());

    fake.ResumeBus();
    EXPECT_TRUE(WaitUntil([&] { return watcher.Drives().size() == 1; }, 20000));
    ASSERT_EQ(watcher.Drives().size(), 1);
    EXPECT_EQ(watcher.Drives().first().blockObject, block);

    // Connected, then the daemon stops answering: each question ends within its bound.
    fake.PauseBus();
    clock.restart();
    EXPECT_TRUE(RemovableDrives().isEmpty());
    EXPECT_LT(clock.elapsed(), 3000);
    fake.ResumeBus();
}

TEST(BusTest, OnlyAnAddressWhoseDaemonAnswersIsUsed) {
    FakeUdisks& fake = FakeUdisks::Instance();
    fake.Reset();
    const QString live = QString::fromLatin1(fake.Address());
    struct Case {
        QString addresses;
        std::optional<QString> used;
    };
    const std::vector<Case> cases = {
        {live, live},
        {QStringLiteral("unix:path=/nonexistent/tarn-bus;") + live, live},
        {QStringLiteral("unix:path=/nonexistent/tarn-bus"), std::nullopt},
        {QStringLiteral("unix:abstract=/tmp/tarn-no-such-bus"), std::nullopt},
        {QStringLiteral("not an address"), std::nullopt},
        {QStringLiteral("tcp:host=127.0.0.1,port=1"), std::nullopt},
        {QStringLiteral("tcp:host=bus.example.org,port=55556"), std::nullopt},  // names are never looked up
        {QStringLiteral("launchd:env=DBUS_LAUNCHD_SESSION_BUS_SOCKET"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(AnsweringBusAddress(c.addresses, 500), c.used) << c.addresses.toStdString();
        EXPECT_LT(clock.elapsed(), 1500) << c.addresses.toStdString();
    }

    fake.PauseBus();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(AnsweringBusAddress(live, 300), std::nullopt);
    EXPECT_LT(clock.elapsed(), 1500);
    fake.ResumeBus();
}
