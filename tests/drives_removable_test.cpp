#include <gtest/gtest.h>
#include <sys/mount.h>

#include "drives/drives.h"
#include "support/fakeudisks.h"
#include "support/listdrives.h"
#include "support/tempfolder.h"

namespace {
constexpr uint64_t kMiB = 1048576;

QString Letters(const QList<RemovableDrive>& drives) {
    QString letters;
    for (const RemovableDrive& d : drives) letters += d.letter;
    return letters;
}
}  // namespace

class RemovableDrivesTest : public ::testing::Test {
  protected:
    void SetUp() override { fake.Reset(); }
    // One shared instance for the whole binary, so SetUp must reset it or drives from an earlier
    // test would still be listed.
    FakeUdisks& fake = FakeUdisks::Instance();
};

TEST_F(RemovableDrivesTest, OneRowPerDriveInLetterOrderAndUnreadableSpaceStillListed) {
    TempFolder folders;
    folders.MakeFolder("stick");
    FakeDriveSpec stick;
    stick.name = QStringLiteral("sdb");
    stick.mountPoint = folders.Join("stick");
    FakeDriveSpec reader;  // a card reader whose mount point is gone: its space cannot be read
    reader.name = QStringLiteral("sdc");
    reader.mountPoint = folders.Join("gone");
    FakeDriveSpec disk;
    disk.name = QStringLiteral("sda");
    disk.removable = false;
    disk.bus = QStringLiteral("ata");
    fake.AddDrive(reader);
    fake.AddDrive(stick);
    fake.AddDrive(disk);

    // Mounting needs privileges; when it fails, the test only checks that some space was read. The
    // exact free-space check then does not run.
    const bool mounted = mount("tarn-test", stick.mountPoint.constData(), "tmpfs", 0, "size=1000m") == 0;
    if (mounted) folders.WriteFile("stick/one", QByteArray(int(kMiB), 'x'));
    const QList<RemovableDrive> drives = RemovableDrives();
    // Detaches before any ASSERT can return early, so a failing check cannot leave the tmpfs
    // mounted.
    if (mounted) umount2(stick.mountPoint.constData(), MNT_DETACH);

    ASSERT_EQ(Letters(drives), QStringLiteral("DE"));
    EXPECT_EQ(drives[0].mountPoint, stick.mountPoint);
    ASSERT_TRUE(drives[0].space);
    if (mounted) {
        const DriveSpace& space = *drives[0].space;
        // The 1000m tmpfs less the one-MiB file: 1000·1048576 − 1048576 = 999·1048576 bytes.
        EXPECT_EQ(space.FreeBytes(), 999 * kMiB);
    }
    EXPECT_EQ(drives[1].mountPoint, reader.mountPoint);
    EXPECT_FALSE(drives[1].space.has_value()) << "a reader without a card is still listed";
    EXPECT_TRUE(drives[1].responding);  // it answered: there is nothing there
}

TEST_F(RemovableDrivesTest, NoRemovableDriveGivesAnEmptyList) { EXPECT_TRUE(RemovableDrives().isEmpty()); }

TEST_F(RemovableDrivesTest, NoServiceGivesAnEmptyList) {
    fake.AddDrive(FakeDriveSpec{});
    fake.StopService();
    EXPECT_TRUE(RemovableDrives().isEmpty());
}
