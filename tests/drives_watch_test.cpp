#include <gtest/gtest.h>

#include "drives/drives.h"
#include "drives/drivewatcher.h"
#include "support/fakeudisks.h"
#include "support/waituntil.h"

namespace {
class DriveWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake.Reset();
        RemovableDrives();  // the letters of an earlier test's drives are freed now
    }

    // "D:<block>" for each drive the watcher lists, in its order.
    static QStringList Seen(const DriveWatcher& watcher) {
        QStringList seen;
        for (const RemovableDrive& d : watcher.Drives()) seen << QStringLiteral("%1:%2").arg(d.letter, d.blockObject);
        return seen;
    }

    static QString Entry(QChar letter, const QString& block) { return QStringLiteral("%1:%2").arg(letter, block); }

    // Waits for the watcher to list exactly these drives; fails the test with what it shows otherwise.
    static void ExpectSeen(const DriveWatcher& watcher, const QStringList& expected) {
        WaitUntil([&] { return Seen(watcher) == expected; });
        EXPECT_EQ(Seen(watcher), expected);
    }

    FakeUdisks& fake = FakeUdisks::Instance();
};
}  // namespace

TEST_F(DriveWatchTest, FollowsSticksPluggedInAndPulledOutWithTheLettersOfTheRun) {
    const QString alpha = fake.AddDrive({.name = "sdb"});
    DriveWatcher watcher;
    int changes = 0;
    QObject::connect(&watcher, &DriveWatcher::DrivesChanged, [&] { ++changes; });
    watcher.Start();
    ExpectSeen(watcher, {Entry('D', alpha)});

    const QString bravo = fake.AddDrive({.name = "sdc"});
    ExpectSeen(watcher, {Entry('D', alpha), Entry('E', bravo)});

    fake.RemoveDrive(alpha);
    ExpectSeen(watcher, {Entry('E', bravo)});

    const QString charlie = fake.AddDrive({.name = "sdd"});  // takes the lowest free letter
    ExpectSeen(watcher, {Entry('D', charlie), Entry('E', bravo)});
    EXPECT_EQ(changes, 4);
}

TEST_F(DriveWatchTest, FollowsMountPointsAsTheyChange) {
    const QString block = fake.AddDrive({.name = "sdb"});
    DriveWatcher watcher;
    watcher.Start();
    ExpectSeen(watcher, {Entry('D', block)});

    fake.SetMountPoints(block, {"/media/tarn/MUSIC"});
    WaitUntil([&] { return watcher.Drives().value(0).mountPoint == "/media/tarn/MUSIC"; });
    ASSERT_EQ(watcher.Drives().size(), 1);
    EXPECT_EQ(watcher.Drives().first().mountPoint, QByteArray("/media/tarn/MUSIC"));

    fake.SetMountPoints(block, {});  // unmounted: no longer a place to copy to
    ExpectSeen(watcher, {});

    fake.SetMountPoints(block, {"/media/tarn/MUSIC"});
    ExpectSeen(watcher, {Entry('D', block)});
}

TEST_F(DriveWatchTest, TellsWhatEachDriveIs) {
    const QString block = fake.AddDrive(
        {.name = "sdb", .size = 7999999999, .label = QStringLiteral("音乐"), .idType = QStringLiteral("exfat")});
    DriveWatcher watcher;
    watcher.Start();
    ExpectSeen(watcher, {Entry('D', block)});
    const RemovableDrive drive = watcher.Drives().first();
    EXPECT_EQ(drive.label, QStringLiteral("音乐"));
    EXPECT_EQ(drive.vendor, QStringLiteral("Tarn"));
    EXPECT_EQ(drive.model, QStringLiteral("Test sdb"));
    EXPECT_EQ(drive.type, QStringLiteral("exfat"));
    EXPECT_EQ(drive.device, QStringLiteral("/dev/sdb1"));
    EXPECT_EQ(drive.size, 7999999999u);
    EXPECT_EQ(drive.driveObject, fake.DriveObject(block));
}

// A service that goes away leaves no drives; when it is back they are listed again.
TEST_F(DriveWatchTest, FollowsTheServiceGoingAndComing) {
    const QString block = fake.AddDrive({.name = "sdb"});
    DriveWatcher watcher;
    watcher.Start();
    ExpectSeen(watcher, {Entry('D', block)});

    fake.StopService();
    ExpectSeen(watcher, {});

    fake.StartService();
    const QString again = fake.AddDrive({.name = "sdb"});
    ExpectSeen(watcher, {Entry('D', again)});
}
