#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "drives/drives.h"
#include "drives/drivewatcher.h"
#include "support/fakeudisks.h"
#include "support/waituntil.h"

namespace {
class DriveWatchTest : public ::testing::Test {
  protected:
    void SetUp() override { fake.Reset(); }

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

// Each watcher gives its own letters (two windows side by side): one started later letters the
// sticks as they are then, whatever the other gave earlier, and neither moves the other's.
TEST_F(DriveWatchTest, EachWatcherGivesItsOwnLetters) {
    const QString alpha = fake.AddDrive({.name = "sdb"});
    const QString bravo = fake.AddDrive({.name = "sdc"});
    DriveWatcher first;
    first.Start();
    ExpectSeen(first, {Entry('D', alpha), Entry('E', bravo)});
    fake.RemoveDrive(alpha);
    ExpectSeen(first, {Entry('E', bravo)});

    DriveWatcher second;
    second.Start();
    ExpectSeen(second, {Entry('D', bravo)});

    const QString charlie = fake.AddDrive({.name = "sdd"});
    ExpectSeen(first, {Entry('D', charlie), Entry('E', bravo)});
    ExpectSeen(second, {Entry('D', bravo), Entry('E', charlie)});
    EXPECT_EQ(first.Letters().Of(first.Drives().first()), QChar(u'D'));
    EXPECT_EQ(second.Letters().Of(first.Drives().first()), QChar(u'E'));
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

// Signals flooding the bus hold a new stick back at most half a second after the first of them,
// however long the flood goes on; those sent by any other client than UDisks2 are not heard at all.
TEST_F(DriveWatchTest, AFloodOfSignalsHoldsANewStickBackAtMostHalfASecond) {
    const QString alpha = fake.AddDrive({.name = "sdb"});
    DriveWatcher watcher;
    watcher.Start();
    ExpectSeen(watcher, {Entry('D', alpha)});

    for (const bool fromService : {false, true}) {
        SCOPED_TRACE(fromService ? "UDisks2's own signals" : "another client's signals");
        std::atomic<bool> stop = false;
        std::atomic<int> sent = 0;
        std::thread flood([&] {
            QDBusConnection other =
                QDBusConnection::connectToBus(QString::fromLatin1(fake.Address()), QStringLiteral("tarn-flood"));
            for (int i = 0; !stop; ++i, ++sent) {
                if (fromService) {  // a label set on the mock: it says so with PropertiesChanged
                    fake.CallMock(alpha, QStringLiteral("Set"),
                                  {QLatin1String(FakeUdisks::kBlockInterface), QStringLiteral("IdLabel"),
                                   QVariant::fromValue(QDBusVariant(QString::number(i % 2)))},
                                  QStringLiteral("org.freedesktop.DBus.Properties"));
                } else {
                    QDBusMessage signal = QDBusMessage::createSignal(
                        QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdz1"),
                        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
                    signal << QLatin1String(FakeUdisks::kBlockInterface) << QVariantMap{} << QStringList{};
                    other.send(signal);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        QElapsedTimer flooding;
        flooding.start();
        WaitUntil([&] { return sent >= 10; });  // the flood is on
        QElapsedTimer clock;
        clock.start();
        const QString bravo = fake.AddDrive({.name = "sdc"});
        WaitUntil([&] { return Seen(watcher).contains(Entry('E', bravo)); }, 5000);
        const qint64 shownMs = clock.elapsed();
        const double perSecond = sent * 1000.0 / double(std::max<qint64>(1, flooding.elapsed()));
        stop = true;
        flood.join();
        QDBusConnection::disconnectFromBus(QStringLiteral("tarn-flood"));
        EXPECT_TRUE(Seen(watcher).contains(Entry('E', bravo)));
        EXPECT_LT(shownMs, 1500) << "with " << perSecond << " signals a second";
        EXPECT_GT(perSecond, 20.0) << "a flood: more than one signal in each 50 ms";
        fake.RemoveDrive(bravo);
        ExpectSeen(watcher, {Entry('D', alpha)});
    }
}

// Silence is not absence: while UDisks2 does not answer, its drives stay as last heard and a
// refresh says it was not answered. After a restart of the service each stick takes back its
// own letter (known by its device and file-system UUID), in whatever order it is listed again.
TEST_F(DriveWatchTest, SilenceKeepsTheDrivesAndARestartGivesEachStickItsLetterBack) {
    const FakeDriveSpec alphaSpec{.name = "sdb", .uuid = QStringLiteral("AAAA-0001")};
    const FakeDriveSpec bravoSpec{.name = "sdc", .uuid = QStringLiteral("BBBB-0002")};
    const QString alpha = fake.AddDrive(alphaSpec);
    const QString bravo = fake.AddDrive(bravoSpec);
    DriveWatcher watcher;
    std::optional<bool> answered;
    QObject::connect(&watcher, &DriveWatcher::Refreshed, [&](bool a) { answered = a; });
    watcher.Start();
    ExpectSeen(watcher, {Entry('D', alpha), Entry('E', bravo)});

    watcher.Refresh();
    WaitUntil([&] { return answered.has_value(); });
    EXPECT_EQ(answered, std::optional<bool>(true));

    fake.PauseService();
    answered.reset();
    QElapsedTimer clock;
    clock.start();
    watcher.Refresh();
    WaitUntil([&] { return answered.has_value(); });
    EXPECT_EQ(answered, std::optional<bool>(false));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(Seen(watcher), (QStringList{Entry('D', alpha), Entry('E', bravo)})) << "kept as last heard";
    fake.ResumeService();

    fake.StopService();
    ExpectSeen(watcher, {});
    fake.StartService();
    const QString bravoAgain = fake.AddDrive(bravoSpec);  // listed first now
    ExpectSeen(watcher, {Entry('E', bravoAgain)});
    const QString charlie = fake.AddDrive({.name = "sdd", .uuid = QStringLiteral("CCCC-0003")});
    ExpectSeen(watcher, {Entry('E', bravoAgain), Entry('F', charlie)});  // D is held for its stick
    const QString alphaAgain = fake.AddDrive(alphaSpec);
    ExpectSeen(watcher, {Entry('D', alphaAgain), Entry('E', bravoAgain), Entry('F', charlie)});
}
