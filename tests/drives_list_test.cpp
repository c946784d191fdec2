/*
 * Tests how removable drives are listed through the fake UDisks2 service: which devices qualify,
 * what is reported for each, and how letters from D to Z are handed out and kept in a shared
 * DriveLetters across listings. It also covers when a later listing still matches an earlier one,
 * the statvfs space query, and how a look at a mount point is classified. The fixture resets the
 * shared fake, and each test starts with a fresh letters member that every RemovableDrives call
 * updates.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QDBusVariant>
#include <QElapsedTimer>
#include <QSet>
#include <cerrno>
#include <expected>
#include <functional>

#include "drives/drives.h"
#include "support/fakeudisks.h"
#include "support/listdrives.h"
#include "support/tempfolder.h"

namespace {
class DrivesTest : public ::testing::Test {
  protected:
    void SetUp() override { fake.Reset(); }
    FakeUdisks& fake = FakeUdisks::Instance();
    DriveLetters letters;  // kept from one listing to the next, as a watcher keeps its own
};

// Joins the letters in listing order, so "DEFG" checks both which drives got letters and in what
// order. A drive without a letter adds nothing.
QString Letters(const QList<RemovableDrive>& drives) {
    QString letters;
    for (const RemovableDrive& d : drives) letters += d.letter;
    return letters;
}

// Returns an empty string both when the block isn't listed and when it is listed without a letter.
QString LetterOf(const QList<RemovableDrive>& drives, const QString& block) {
    for (const RemovableDrive& d : drives)
        if (d.blockObject == block) return d.letter;
    return {};
}
}  // namespace

TEST_F(DrivesTest, OnlyMountedFilesystemsOnDrivesAUserCanUnplugAreListed) {
    struct Kind {
        const char* what;
        FakeDriveSpec spec;
        bool listed;
    };
    const std::vector<Kind> kinds = {
        {"usb stick", {.name = "sdb"}, true},
        {"sd card", {.name = "mmcblk0", .removable = false, .mediaRemovable = true, .bus = "sdio"}, true},
        {"firewire disk", {.name = "sdc", .removable = false, .bus = "ieee1394"}, true},
        {"ejectable drive on an internal bus", {.name = "sdd", .removable = false, .ejectable = true, .bus = ""}, true},
        {"fixed disk", {.name = "sda", .removable = false, .bus = "ata"}, false},
        {"system device", {.name = "sde", .hintSystem = true}, false},
        {"hidden device", {.name = "sdf", .hintIgnore = true}, false},
        {"loop device", {.name = "loop0", .removable = false, .bus = "", .loop = true}, false},
        {"unmounted filesystem", {.name = "sdg", .mounted = false}, false},
        {"optical disc",
         {.name = "sr0", .ejectable = true, .mediaRemovable = true, .bus = "usb", .optical = true},
         false},
    };
    QSet<QString> expected;
    for (const Kind& kind : kinds) {
        // Every kind is added to the same fake, so one listing must pick out the right ones from a
        // mix.
        const QString block = fake.AddDrive(kind.spec);
        if (kind.listed) expected.insert(block);
    }

    const QList<RemovableDrive> drives = RemovableDrives(letters);
    QSet<QString> listed;
    for (const RemovableDrive& d : drives) listed.insert(d.blockObject);
    for (const Kind& kind : kinds) {
        // The expected block object is the drive name plus the partition suffix "1", except for a
        // loop device, whose filesystem sits on the device itself. For example, sdb becomes the
        // root followed by /block_devices/sdb1.
        const QString block = QStringLiteral("%1/block_devices/%2")
                                  .arg(QLatin1String(FakeUdisks::kRoot), kind.spec.name + (kind.spec.loop ? "" : "1"));
        EXPECT_EQ(listed.contains(block), kind.listed) << kind.what;
    }
    EXPECT_EQ(listed, expected);
    // Four kinds qualify, and lettering starts at D, so they take D through G in listing order.
    EXPECT_EQ(Letters(drives), QStringLiteral("DEFG"));
}

TEST_F(DrivesTest, ReportsMountPointDeviceLabelAndSize) {
    TempFolder media;
    media.MakeFolder("\xff\xfe stick");  // a mount point that is not valid UTF-8 keeps its bytes
    const FakeDriveSpec spec{
        .name = "sdb", .mountPoint = media.Join("\xff\xfe stick"), .size = 7999999999, .label = QStringLiteral("音乐")};
    const QString block = fake.AddDrive(spec);

    const QList<RemovableDrive> drives = RemovableDrives(letters);
    ASSERT_EQ(drives.size(), 1);
    EXPECT_EQ(drives[0].letter, QChar('D'));
    EXPECT_EQ(drives[0].blockObject, block);
    // Compared as raw bytes, so a mount point that is not valid UTF-8 must come through unchanged.
    EXPECT_EQ(drives[0].mountPoint, spec.mountPoint);  // without UDisks2's trailing NUL
    EXPECT_EQ(drives[0].device, QStringLiteral("/dev/sdb1"));
    EXPECT_EQ(drives[0].label, QStringLiteral("音乐"));
    // 7999999999 is above the 32-bit range, so the size has to be held in 64 bits.
    EXPECT_EQ(drives[0].size, 7999999999u);
}

TEST_F(DrivesTest, LettersStayWhileMountedAndFreedLettersGoToNewDrivesLowestFirst) {
    const QString stick = fake.AddDrive({.name = "sdb"});
    const QString card = fake.AddDrive({.name = "sdc", .bus = "sdio"});
    QList<RemovableDrive> drives = RemovableDrives(letters);
    EXPECT_EQ(LetterOf(drives, stick), QStringLiteral("D"));
    EXPECT_EQ(LetterOf(drives, card), QStringLiteral("E"));

    // D becomes free, but the card keeps E rather than moving down.
    fake.RemoveDrive(stick);
    drives = RemovableDrives(letters);
    EXPECT_EQ(Letters(drives), QStringLiteral("E"));
    EXPECT_EQ(LetterOf(drives, card), QStringLiteral("E"));

    // The new drive takes the lowest free letter, D, not the one after E.
    const QString later = fake.AddDrive({.name = "sdd"});
    drives = RemovableDrives(letters);
    EXPECT_EQ(LetterOf(drives, later), QStringLiteral("D"));
    EXPECT_EQ(LetterOf(drives, card), QStringLiteral("E"));

    // Unmounting frees the letter just as unplugging does.
    const QByteArray cardMount = fake.MountPoint(card);
    // With no mount points the card drops out of the listing, and E is freed.
    fake.SetMountPoints(card, {});
    EXPECT_EQ(Letters(RemovableDrives(letters)), QStringLiteral("D"));
    // E is now the lowest free letter, so the new drive takes it.
    const QString another = fake.AddDrive({.name = "sde"});
    drives = RemovableDrives(letters);
    EXPECT_EQ(LetterOf(drives, another), QStringLiteral("E"));
    // On remount the card counts as a new drive and gets F, since D and E are taken.
    fake.SetMountPoints(card, {cardMount});
    drives = RemovableDrives(letters);
    EXPECT_EQ(LetterOf(drives, card), QStringLiteral("F"));
    EXPECT_EQ(Letters(drives), QStringLiteral("DEF"));
}

// A drive as it was listed is only still that drive while the same stick is mounted at the same
// place under the same letter: a stick pulled and another plugged in under the freed letter is not,
// even in the same slot (real sticks reuse the kernel's name), nor is one relabelled meanwhile.
TEST_F(DrivesTest, ADriveAsListedIsStillMountedOnlyWhileNothingAboutItChanged) {
    TempFolder elsewhere;
    struct Case {
        const char* what;
        std::function<void(const QString& block)> change;
        bool still;
    } const cases[] =
        {
            {"nothing changed", [](const QString&) {}, true},
            {"mounted elsewhere", [&](const QString& block) { fake.SetMountPoints(block, {elsewhere.Path()}); }, false},
            {"unmounted", [&](const QString& block) { fake.SetMountPoints(block, {}); }, false},
            {"pulled out", [&](const QString& block) { fake.RemoveDrive(block); }, false},
            {"pulled out and another took its letter",
             [&](const QString& block) {
        fake.RemoveDrive(block);
        fake.AddDrive({.name = "sdc"});
             },
             false},
            {"another stick in the same slot",
             [&](const QString& block) {
        fake.RemoveDrive(block);
        fake.AddDrive({.name = "sdb", .label = QStringLiteral("MUSIC"), .uuid = QStringLiteral("B0B0-0002")});
             },
             false},
            {"relabelled",
             [&](const QString& block) {
        fake.CallMock(block, QStringLiteral("Set"),
                      {QLatin1String(FakeUdisks::kBlockInterface), QStringLiteral("IdLabel"),
                       QVariant::fromValue(QDBusVariant(QStringLiteral("PHOTOS")))},
                      QStringLiteral("org.freedesktop.DBus.Properties"));
             },
             false},
        {"another file system mounted over it",
         [&](const QString& block) {
        // A tmpfs over the stick's mount point keeps the path and the service's record the same
        // but hides the stick. The ASSERT returns only from the lambda.
        ASSERT_EQ(mount("tarn-test", fake.MountPoint(block).constData(), "tmpfs", 0, "size=1m"), 0);
         },
         false},
        {"the service went away", [&](const QString&) { fake.StopService(); }, false},
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.Reset();
        // Fresh letters for each case mean the stick always gets D, and a drive added in the case
        // can take the freed D.
        letters = DriveLetters();
        const QString stick =
            fake.AddDrive({.name = "sdb", .label = QStringLiteral("MUSIC"), .uuid = QStringLiteral("A0A0-0001")});
        const QList<RemovableDrive> listed = RemovableDrives(letters);
        ASSERT_EQ(listed.size(), 1);
        // Kept so the detach after the case can take off a tmpfs mounted over it. The detach's
        // result is not checked.
        const QByteArray mountPoint = listed.front().mountPoint;
        c.change(stick);
        const QList<RemovableDrive> now = RemovableDrives(letters);
        // An empty current listing counts as not still mounted. Otherwise the listed drive is
        // compared with the first one listed now.
        EXPECT_EQ(!now.isEmpty() && StillMountedAsListed(listed.front(), now.front()), c.still);
        umount2(mountPoint.constData(), MNT_DETACH);
    }
}

TEST_F(DrivesTest, DrivesBeyondZWaitForALetterToBeFreed) {
    QStringList blocks;
    // 24 drives, but D to Z gives only 23 letters.
    for (int i = 0; i < 24; ++i)
        blocks.append(fake.AddDrive({.name = QStringLiteral("u%1").arg(i, 2, 10, QChar('0'))}));
    QList<RemovableDrive> drives = RemovableDrives(letters);
    EXPECT_EQ(Letters(drives), QStringLiteral("DEFGHIJKLMNOPQRSTUVWXYZ"));
    // The 24th drive is in the listing but has no letter.
    EXPECT_EQ(LetterOf(drives, blocks.last()), QString());

    // The sixth drive added took D plus five, which is I.
    fake.RemoveDrive(blocks[5]);  // it had I
    drives = RemovableDrives(letters);
    // The waiting drive takes the freed I, and the listing holds 23 drives, all with letters.
    EXPECT_EQ(LetterOf(drives, blocks.last()), QStringLiteral("I"));
    EXPECT_EQ(drives.size(), 23);
}

TEST_F(DrivesTest, WithoutTheServiceNothingIsListedAndLaterCallsRecover) {
    const QString stick = fake.AddDrive({.name = "sdb"});
    ASSERT_EQ(RemovableDrives(letters).size(), 1);

    fake.StopService();
    // This empty listing also frees the letter D that the stick held.
    EXPECT_TRUE(RemovableDrives(letters).isEmpty());

    fake.StartService();
    fake.AddDrive({.name = "sdc"});
    // Only one drive is listed after the restart, and it gets D again.
    EXPECT_EQ(Letters(RemovableDrives(letters)), QStringLiteral("D"));
}

TEST_F(DrivesTest, AServiceThatDoesNotAnswerDoesNotHangTheCaller) {
    fake.AddDrive({.name = "sdb"});
    fake.PauseService();
    QElapsedTimer clock;
    clock.start();
    // The listing must give up on the paused service well within its bound and return nothing
    // rather than wait.
    const QList<RemovableDrive> drives = RemovableDrives(letters);
    const qint64 waited = clock.elapsed();
    fake.ResumeService();
    EXPECT_TRUE(drives.isEmpty());
    EXPECT_LT(waited, 5000) << "the default D-Bus time-out is 25 s";
}

// statvfs fields land where the row text expects them: s × b bytes per cluster, free and total.
TEST(DriveSpaceTest, ReportsTheSizeAndFreeSpaceOfTheFilesystem) {
    TempFolder folder;
    if (mount("tarn-test", folder.Path().constData(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    // Writing 1 MiB into a 4 MiB tmpfs should leave exactly 3 MiB free.
    folder.WriteFile("one-mebibyte", QByteArray(1 << 20, 'x'));
    const std::expected<DriveSpace, int> space = QueryDriveSpace(folder.Path());
    // Unmounted before the assertions, so a failing check cannot leave the tmpfs mounted.
    umount2(folder.Path().constData(), MNT_DETACH);
    ASSERT_TRUE(space.has_value());
    // 4 << 20 is 4194304 bytes in total, and 3 << 20 is 3145728 bytes free.
    EXPECT_EQ(space->TotalBytes(), uint64_t(4) << 20);
    EXPECT_EQ(space->FreeBytes(), uint64_t(3) << 20);
}

TEST(DriveSpaceTest, FailsForAFolderThatIsNotThere) {
    TempFolder folder;
    EXPECT_EQ(QueryDriveSpace(folder.Join("gone")), std::unexpected(ENOENT));
    // An empty path fails in the same way as a missing folder, with the errno value returned as
    // the error.
    EXPECT_EQ(QueryDriveSpace(QByteArray()), std::unexpected(ENOENT));
}

// A copy writes only where the look confirmed the device listed; a click takes a drive as listed
// unless the look shows it gone. Both read one answer.
TEST(MountSeenTest, SaysWhatALookAtTheMountPointShowsOfTheDriveListed) {
    struct Case {
        dev_t listed;
        MountLook look;
        MountSeen seen;
        const char* what;
    } const cases[] = {
        {42, {true, 42, std::nullopt}, MountSeen::Same, "the device listed is mounted there"},
        {42, {true, 43, std::nullopt}, MountSeen::Other, "another stick in its place"},
        {42, {true, 0, std::nullopt}, MountSeen::Other, "nothing mounted there now"},
        {0, {true, 0, std::nullopt}, MountSeen::Other, "nothing mounted there, device never seen"},
        {42, {false, 0, std::nullopt}, MountSeen::Unknown, "its file system did not answer"},
        {0, {true, 43, std::nullopt}, MountSeen::Unknown, "the listing never saw its device"},
    };
    for (const Case& c : cases) {
        RemovableDrive drive;
        // Only mountDevice is set, so SeenAt's answer here rests on that field and the look alone.
        drive.mountDevice = c.listed;
        EXPECT_EQ(SeenAt(drive, c.look), c.seen) << c.what;
    }
}
