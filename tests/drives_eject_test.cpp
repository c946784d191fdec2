/*
 * Tests the eject job against the fake UDisks2 service. Each test adds drives to the fake, lists
 * them, runs a DriveEjectJob until it finishes, then compares the method calls the fake recorded
 * and which drives are still listed. The fixture resets the process-wide fake before each test.
 * Its Eject helper turns the job's signal into a single result by polling with WaitUntil, and it
 * checks that Start returns at once and that Finished fires exactly once.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <optional>

#include "drives/driveeject.h"
#include "drives/drives.h"
#include "support/fakeudisks.h"
#include "support/fakeudisks_eject.h"
#include "support/listdrives.h"
#include "support/waituntil.h"

namespace {
class EjectTest : public ::testing::Test {
  protected:
    // The fake is one shared instance, so Reset is needed to drop drives, pauses and recorded
    // calls left behind by earlier tests.
    void SetUp() override { fake.Reset(); }

    // Searches a fresh listing. When the block is absent it records a non-fatal failure and
    // returns a default drive, so the test goes on and fails instead of stopping here.
    RemovableDrive Listed(const QString& block) {
        for (const RemovableDrive& d : RemovableDrives())
            if (d.blockObject == block) return d;
        ADD_FAILURE() << "not listed: " << block.toStdString();
        return {};
    }

    EjectResult Eject(const RemovableDrive& drive) {
        DriveEjectJob job(drive);
        // Results are collected in a list rather than a single variable so that a duplicate
        // emission can be counted.
        QList<EjectResult> finished;
        QObject::connect(&job, &DriveEjectJob::Finished, [&](const EjectResult& result) { finished.append(result); });
        QElapsedTimer clock;
        clock.start();
        job.Start();
        EXPECT_LT(clock.elapsed(), 200) << "Start waits for the service";
        EXPECT_TRUE(WaitUntil([&] { return !finished.isEmpty(); }, 20000));
        // The predicate never holds, so this simply keeps events flowing for 100 ms.
        WaitUntil([] { return false; }, 100);  // a second Finished would come now
        EXPECT_EQ(finished.size(), 1);
        // value(0) yields a default EjectResult rather than asserting when nothing finished.
        return finished.value(0);
    }

    FakeUdisks& fake = FakeUdisks::Instance();
};
}  // namespace

TEST_F(EjectTest, UnmountsEveryMountPointThenPowersOffOrEjectsTheDrive) {
    struct Case {
        const char* what;
        FakeDriveSpec spec;
        int mountPoints;
        const char* last;  // the drive's method called at the end, or nullptr
    };
    const std::vector<Case> cases = {
        {"usb stick", {.name = "sdb"}, 1, "PowerOff"},
        {"stick mounted twice", {.name = "sdc"}, 2, "PowerOff"},
        {"card reader that cannot power off", {.name = "sdd", .ejectable = true, .canPowerOff = false}, 1, "Eject"},
        {"neither", {.name = "sde", .canPowerOff = false}, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.Reset();
        const QString block = fake.AddDrive(c.spec);
        const QString drive = fake.DriveObject(block);
        fakeeject::AddEjectMethods(block);
        // The fake's own mount point stays first and a second path is added, so the job has two
        // places to unmount on the same block.
        if (c.mountPoints == 2) fake.SetMountPoints(block, {fake.MountPoint(block), "/media/tarn/second"});
        // A second stick stays as it is.
        const QString other = fake.AddDrive({.name = "sdz"});
        fakeeject::AddEjectMethods(other);
        // Discards the calls recorded during setup, so only the eject's calls are compared below.
        fake.TakeCalls();

        const EjectResult outcome = Eject(Listed(block));

        EXPECT_TRUE(outcome.has_value());
        QStringList expected;
        // Expected calls for "stick mounted twice": two block Unmounts, then drive PowerOff. For
        // "neither" it is one Unmount with no final call, and the outcome still counts as success.
        for (int i = 0; i < c.mountPoints; ++i) expected << block + QStringLiteral(" Unmount");
        if (c.last) expected << drive + QLatin1Char(' ') + QLatin1String(c.last);
        EXPECT_EQ(fake.TakeCalls(), expected);
        // Only the untouched sdz stick may remain listed, which shows the job acted on its own
        // drive alone.
        const QList<RemovableDrive> left = RemovableDrives();
        ASSERT_EQ(left.size(), 1);
        EXPECT_EQ(left.first().blockObject, other);
    }
}

TEST_F(EjectTest, ABusyStickIsRefusedWithTheServicesReasonAndStaysMounted) {
    const QString block = fake.AddDrive({.name = "sdb"});
    fakeeject::AddEjectMethods(block);
    // The service's message is expected back word for word, under the DeviceBusy error name.
    fakeeject::FailUnmount(block, QStringLiteral("Error unmounting /dev/sdb1: target is busy"));
    fake.TakeCalls();

    const EjectResult outcome = Eject(Listed(block));

    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().step, EjectStep::Unmount);
    EXPECT_EQ(outcome.error().error, (BusError{QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"),
                                               QStringLiteral("Error unmounting /dev/sdb1: target is busy")}));
    EXPECT_EQ(fake.TakeCalls(), QStringList{block + QStringLiteral(" Unmount")});  // never powered off
    ASSERT_EQ(RemovableDrives().size(), 1);
}

// Once nothing is mounted the stick can be pulled out whatever the power off says.
TEST_F(EjectTest, APowerOffRefusedAfterUnmountingStillEjects) {
    const QString block = fake.AddDrive({.name = "sdb"});
    fakeeject::AddEjectMethods(block);
    fakeeject::FailPowerOff(block, QStringLiteral("Not authorized"));
    fake.TakeCalls();

    const EjectResult outcome = Eject(Listed(block));

    EXPECT_TRUE(outcome.has_value());
    EXPECT_EQ(fake.TakeCalls(),
              (QStringList{block + QStringLiteral(" Unmount"), fake.DriveObject(block) + QStringLiteral(" PowerOff")}));
}

TEST_F(EjectTest, AStickPulledOutBeforeTheEjectIsRefused) {
    const QString block = fake.AddDrive({.name = "sdb"});
    const RemovableDrive drive = Listed(block);
    // The drive was captured before removal, so the job receives a drive the service no longer
    // has.
    fake.RemoveDrive(block);

    const EjectResult outcome = Eject(drive);

    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().step, EjectStep::NotListed);
}

TEST_F(EjectTest, AServiceThatDoesNotAnswerEndsTheEjectWithAReason) {
    const QString block = fake.AddDrive({.name = "sdb"});
    const RemovableDrive drive = Listed(block);
    fake.PauseService();

    const EjectResult outcome = Eject(drive);
    // Resumed only after the job has finished, so its lookup really does meet the silent service.
    fake.ResumeService();

    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().step, EjectStep::Look);
    EXPECT_EQ(outcome.error().error.name, QStringLiteral("org.freedesktop.DBus.Error.NoReply"));
}
