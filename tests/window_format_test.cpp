/*
 * Tests the format dialog against a fake UDisks2 service. Each test adds fake sticks whose block
 * objects record every method called on them, opens FormatDriveDialog through RunFormatDialog with
 * scripted answers, and then checks two things: what the dialog showed, kept in seen, and the
 * calls each block object received. SetUp resets the shared fake service and adds two sticks, so a
 * test that formats the second can check that the first got no calls. One DriveLetters object is
 * passed both to RemovableDrives and to the dialog, so the letters the tests expect are the ones
 * the dialog checks. Tests that loop over cases call SetUp or Reset again for each case, so every
 * case starts from fresh sticks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProgressBar>
#include <QTest>
#include <QThread>

#include "drives/drives.h"
#include "support/fakeudisks.h"
#include "support/fakeudisks_format.h"
#include "support/formatdialogdriver.h"
#include "support/listdrives.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/waituntil.h"
#include "window/formatdialog.h"

namespace {
// Sizes are whole binary gigabytes, so 32 * kGiB + 1 below is one byte past the 32 GiB boundary
// where the default type changes.
constexpr uint64_t kGiB = uint64_t(1) << 30;
const QString kDriveInterface = QString::fromLatin1(FakeUdisks::kDriveInterface);
const QString kBlockInterface = QString::fromLatin1(FakeUdisks::kBlockInterface);

class FormatDialogTest : public ::testing::Test {
  protected:
    // The test cases also call SetUp directly. Reset must come first so that sticks from an
    // earlier case are gone before the two new ones are added. Fresh letters are needed too,
    // because the assertions below expect the second stick to be E: every time.
    void SetUp() override {
        udisks.Reset();
        letters = DriveLetters();
        // Two sticks, so that formatting the second shows the first is left alone.
        first = AddStick(QStringLiteral("sdb"), 8 * kGiB, QStringLiteral("OLD"));
        second = AddStick(QStringLiteral("sdc"), 16 * kGiB, QStringLiteral("SONGS"));
    }

    // The UUID defaults to "UUID-" plus the kernel name, so the sdc stick has "UUID-sdc". The swap
    // cases reuse it to make a replacement stick identical except for its size or label. Adding
    // the format methods is what makes fakeformat::Calls record the calls.
    QString AddStick(const QString& name, uint64_t size, const QString& label, const QString& uuid = {}) {
        FakeDriveSpec spec;
        spec.name = name;
        spec.size = size;
        spec.label = label;
        spec.uuid = uuid.isEmpty() ? QStringLiteral("UUID-") + name : uuid;
        const QString block = udisks.AddDrive(spec);
        fakeformat::AddFormatMethods(block);
        return block;
    }

    // The drive of a block object as listed now, lettered as a watcher following the sticks would.
    RemovableDrive DriveOf(const QString& block) {
        // The drives are listed anew on each call with the shared letters. If the block object is
        // gone, a default RemovableDrive comes back, and LetterOf then gives its default letter.
        for (const RemovableDrive& drive : RemovableDrives(letters))
            if (drive.blockObject == block) return drive;
        return {};
    }
    QChar LetterOf(const QString& block) { return DriveOf(block).letter; }

    // The drive is looked up before the dialog opens, as a caller would. result stays NotFormatted
    // unless the dialog returns otherwise. seen is overwritten by each run, so every check reads
    // only the latest dialog.
    FormatDialogResult Run(const QString& block, const FormatAnswers& answers, int options = kFormatOptionFull) {
        const RemovableDrive drive = DriveOf(block);
        FormatDialogResult result = FormatDialogResult::NotFormatted;
        seen = RunFormatDialog([&] { result = FormatDriveDialog(nullptr, drive, letters, options); }, answers);
        return result;
    }

    // A singleton whose state outlives each test, hence the Reset at the start of SetUp.
    FakeUdisks& udisks = FakeUdisks::Instance();
    DriveLetters letters;  // the dialog checks the drive against these, as against its watcher's
    QString first, second;
    FormatDialogSeen seen;
};

// Each case pairs a size and options with the defaults expected. A size up to 32 GiB defaults to
// vfat, and anything larger to exfat. Quick is the default only when kFormatOptionFull is absent.
// For example, 32 * kGiB + 1 with full formatting gives exfat and not quick. Both types are
// offered every time, and answering start = false must leave the stick with no calls.
TEST_F(FormatDialogTest, OffersWhatSuitsTheDrive) {
    struct Case {
        uint64_t size;
        int options;
        const char* type;
        bool quick;
    } cases[] = {
        {8 * kGiB, kFormatOptionFull, "vfat", false},
        {32 * kGiB, 0, "vfat", true},
        {32 * kGiB + 1, kFormatOptionFull, "exfat", false},
        {256 * kGiB, 0, "exfat", true},
    };
    // The fake is reset per case, so the kernel name sdd can be reused with a new size.
    for (const Case& c : cases) {
        udisks.Reset();
        const QString block = AddStick(QStringLiteral("sdd"), c.size, QStringLiteral("MUSIC"));
        const QChar letter = LetterOf(block);
        EXPECT_EQ(Run(block, {.start = false}, c.options), FormatDialogResult::NotFormatted);
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(seen.title, QStringLiteral("格式化 %1:").arg(letter));
        EXPECT_TRUE(seen.driveName.startsWith(QStringLiteral("%1:").arg(letter))) << seen.driveName.toStdString();
        EXPECT_TRUE(seen.driveName.contains(QStringLiteral("MUSIC")));
        EXPECT_EQ(seen.offeredTypes, (QStringList{"vfat", "exfat"}));
        EXPECT_EQ(seen.defaultType, QString::fromLatin1(c.type)) << c.size;
        EXPECT_EQ(seen.defaultQuick, c.quick);
        EXPECT_EQ(seen.defaultLabel, QStringLiteral("MUSIC"));
        EXPECT_TRUE(fakeformat::Calls(block).isEmpty());
    }
}

// The types offered come from the service's manager. With vfat alone, a 64 GB stick defaults to
// vfat. With none, start stays disabled even though the answers ask to start, no confirmation
// appears, and the status line explains why.
TEST_F(FormatDialogTest, OffersOnlyTheTypesTheServiceCanMake) {
    udisks.Reset();
    const QString big = AddStick(QStringLiteral("sdd"), 64 * kGiB, QString());
    fakeformat::AddManager({QStringLiteral("vfat")});
    Run(big, {.start = false});
    EXPECT_EQ(seen.offeredTypes, QStringList{"vfat"});
    EXPECT_EQ(seen.defaultType, QStringLiteral("vfat"));

    udisks.Reset();
    const QString none = AddStick(QStringLiteral("sdd"), 8 * kGiB, QString());
    fakeformat::AddManager({});
    EXPECT_EQ(Run(none, {.start = true}), FormatDialogResult::NotFormatted);
    EXPECT_TRUE(seen.offeredTypes.isEmpty());
    EXPECT_FALSE(seen.startEnabledAfter);
    EXPECT_TRUE(seen.confirmation.isEmpty());
    EXPECT_FALSE(seen.status.isEmpty());
    EXPECT_TRUE(fakeformat::Calls(none).isEmpty());
}

TEST_F(FormatDialogTest, FormatsTheChosenDriveAsAskedAfterBothConfirmations) {
    struct Case {
        const char* type;
        const char* label;
        bool quick;
        const char* format;
    } cases[] = {
        {"exfat", "MUSIC", false, "Format exfat erase=zero label=MUSIC update-partition-type=true"},
        {"vfat", "", true, "Format vfat label= update-partition-type=true"},
        {"vfat", "歌曲", false, "Format vfat erase=zero label=歌曲 update-partition-type=true"},
    };
    // A fresh pair of sticks per case. The expected Format line has no erase=zero for a quick
    // format, and an empty label still passes "label=". The sticks are formatted in order Unmount,
    // Format, Mount, and the stick is mounted again at its old mount point with its old letter.
    for (const Case& c : cases) {
        SetUp();
        const QChar letter = LetterOf(second);
        const QByteArray mountPoint = udisks.MountPoint(second);
        EXPECT_EQ(Run(second, {.type = c.type, .label = QString::fromUtf8(c.label), .quick = c.quick}),
                  FormatDialogResult::Formatted);
        EXPECT_EQ(fakeformat::Calls(second), (QStringList{"Unmount", QString::fromUtf8(c.format), "Mount"}));
        EXPECT_TRUE(fakeformat::Calls(first).isEmpty());
        EXPECT_TRUE(seen.confirmation.contains(QStringLiteral("%1:").arg(letter)));
        EXPECT_TRUE(seen.confirmation.contains(QStringLiteral("所有数据")));
        EXPECT_TRUE(seen.confirmationDefaultsToNo);
        EXPECT_EQ(seen.status, QStringLiteral("格式化完毕。"));
        EXPECT_EQ(DriveOf(second).mountPoint, mountPoint);  // mounted again
        EXPECT_EQ(DriveOf(second).letter, letter);
    }
}

// A 64 GB stick for a car: FAT32 is there to choose, the line under the choice says what it
// costs, and UDisks2 is asked to set the partition's type to match the new file system.
TEST_F(FormatDialogTest, SixtyFourGigabyteStickCanBeMadeFat32) {
    udisks.Reset();
    const QString big = AddStick(QStringLiteral("sdd"), 64 * kGiB, QStringLiteral("CAR"));
    EXPECT_EQ(Run(big, {.type = "vfat", .quick = true}), FormatDialogResult::Formatted);
    EXPECT_EQ(seen.offeredTypes, (QStringList{"vfat", "exfat"}));
    EXPECT_EQ(seen.note, QStringLiteral("大多数车载音响只能读取 FAT32；FAT32 不能存放 4 GB 及以上的文件。"));
    EXPECT_EQ(fakeformat::Calls(big),
              (QStringList{"Unmount", "Format vfat label=CAR update-partition-type=true", "Mount"}));
    EXPECT_EQ(seen.status, QStringLiteral("格式化完毕。"));
}

// Cancelling in the dialog itself means no confirmation is ever shown. Refusing the confirmation
// shows it, then re-enables start so the user can try again. Neither stick gets any calls in
// either case.
TEST_F(FormatDialogTest, CancelAtEitherStepFormatsNothing) {
    EXPECT_EQ(Run(second, {.label = QStringLiteral("X"), .start = false}), FormatDialogResult::NotFormatted);
    EXPECT_TRUE(seen.confirmation.isEmpty());
    EXPECT_EQ(Run(second, {.label = QStringLiteral("X"), .confirm = false}), FormatDialogResult::NotFormatted);
    EXPECT_FALSE(seen.confirmation.isEmpty());
    EXPECT_TRUE(seen.startEnabledAfter);
    EXPECT_TRUE(fakeformat::Calls(second).isEmpty());
    EXPECT_TRUE(fakeformat::Calls(first).isEmpty());
}

// Just before formatting, the drive must be the one the dialog names. Real sticks reuse the
// kernel's name (sdc1, the same block object) and the freed letter: another stick swapped in while
// the dialog is open looks the same but for its file system's UUID, label, size or device number.
TEST_F(FormatDialogTest, ADriveThatChangedSinceTheDialogOpenedIsNeverFormatted) {
    // Set only by the "letter taken" case, so the loop can check that the stick which took E: was
    // never formatted either.
    QString newcomer;
    // Removes the second stick and lists the drives so its letter is freed. It then adds a stick
    // under the same kernel name, which must get the same block object and the letter E:, leaving
    // only the UUID, label or size to tell them apart.
    const auto swapIn = [&](uint64_t size, const QString& label, const QString& uuid) {
        udisks.RemoveDrive(second);
        RemovableDrives(letters);  // the freed letter goes to the stick in the same slot
        ASSERT_EQ(AddStick(QStringLiteral("sdc"), size, label, uuid), second);
        ASSERT_EQ(LetterOf(second), QChar(u'E'));
    };
    // Each change is run through beforeStart while the dialog is open. Every case expects the
    // confirmation to have been shown, so the mismatch is caught after it, just before formatting.
    const std::pair<const char*, std::function<void()>> changes[] =
        {
            {"pulled out", [&] { udisks.RemoveDrive(second); }},
            {"unmounted", [&] { udisks.SetMountPoints(second, {}); }},
            {"no longer removable",
             [&] {
        const QString drive = udisks.DriveObject(second);
        fakeformat::SetProperty(drive, kDriveInterface, QStringLiteral("Removable"), false);
        fakeformat::SetProperty(drive, kDriveInterface, QStringLiteral("ConnectionBus"), QStringLiteral("ata"));
             }},
            {"now a system device",
             [&] {
        fakeformat::SetProperty(second, kBlockInterface, QStringLiteral("HintSystem"), true);
             }},
                                                        {"letter taken by another stick",
                                                         [&] {
        udisks.RemoveDrive(second);
        RemovableDrives(letters);  // frees the letter, which the next stick then gets
        newcomer = AddStick(QStringLiteral("sdd"), 8 * kGiB, QStringLiteral("NEW"));
        ASSERT_EQ(LetterOf(newcomer), QChar(u'E'));
                                                         }},
        {"another stick in its slot", [&] { swapIn(16 * kGiB, QStringLiteral("SONGS"), QStringLiteral("OTHER")); }},
        {"another stick in its slot, the same UUID but larger",
         [&] { swapIn(32 * kGiB, QStringLiteral("SONGS"), QStringLiteral("UUID-sdc")); }},
        {"another stick in its slot, the same UUID but another label",
         [&] { swapIn(16 * kGiB, QStringLiteral("PHOTOS"), QStringLiteral("UUID-sdc")); }},
        {"another device in its slot",
         [&] { fakeformat::SetProperty(second, kBlockInterface, QStringLiteral("DeviceNumber"), qulonglong(2099)); }},
        };
    // A fresh pair of sticks per case, with newcomer cleared so an earlier case's stick is not
    // checked again.
    for (const auto& [what, change] : changes) {
        SetUp();
        newcomer.clear();
        ASSERT_EQ(LetterOf(second), QChar(u'E'));
        EXPECT_EQ(Run(second, {.beforeStart = change}), FormatDialogResult::NotFormatted) << what;
        EXPECT_FALSE(seen.confirmation.isEmpty()) << what;
        EXPECT_EQ(seen.status, QStringLiteral("驱动器E:已拔出或已更换，请重新选择。")) << what;
        EXPECT_FALSE(seen.startEnabledAfter) << what;
        // The two cases that remove the second stick without adding it back skip the check of its
        // calls. Every other case still has that block object, or has added it again.
        if (std::string(what) != "pulled out" && std::string(what) != "letter taken by another stick") {
            EXPECT_TRUE(fakeformat::Calls(second).isEmpty()) << what;
        }
        if (!newcomer.isEmpty()) {
            EXPECT_TRUE(fakeformat::Calls(newcomer).isEmpty()) << what;
        }
        EXPECT_TRUE(fakeformat::Calls(first).isEmpty()) << what;
    }
}

TEST_F(FormatDialogTest, AServiceErrorIsShownAndTheDialogGoesOn) {
    // The failure text from the service must reach the status line, and start is enabled again for
    // a retry. Mount is still called after the failed Format, so the old file system is mounted
    // again.
    fakeformat::FailFormat(second, QStringLiteral("Error creating file system: mkfs.vfat exited with code 1"));
    const QChar letter = LetterOf(second);
    EXPECT_EQ(Run(second, {}), FormatDialogResult::NotFormatted);
    EXPECT_TRUE(seen.status.contains(QStringLiteral("mkfs.vfat exited with code 1"))) << seen.status.toStdString();
    EXPECT_TRUE(seen.startEnabledAfter);
    // The old file system is mounted again, so the drive stays in use.
    EXPECT_EQ(fakeformat::Calls(second),
              (QStringList{"Unmount", "Format vfat erase=zero label=SONGS update-partition-type=true", "Mount"}));
    EXPECT_EQ(LetterOf(second), letter);

    // And the next attempt works.
    fakeformat::AddFormatMethods(second);
    EXPECT_EQ(Run(second, {.quick = true}), FormatDialogResult::Formatted);
    EXPECT_EQ(seen.status, QStringLiteral("格式化完毕。"));
}

TEST_F(FormatDialogTest, AnUnmountThatFailsStopsBeforeFormatting) {
    // Only the Unmount call is recorded, so Format is never reached once unmounting fails.
    fakeformat::FailUnmount(second, QStringLiteral("Error unmounting: target is busy"));
    EXPECT_EQ(Run(second, {}), FormatDialogResult::NotFormatted);
    EXPECT_TRUE(seen.status.contains(QStringLiteral("target is busy"))) << seen.status.toStdString();
    EXPECT_EQ(fakeformat::Calls(second), QStringList{"Unmount"});
}

TEST_F(FormatDialogTest, EveryMountPointIsUnmountedBeforeFormatting) {
    // Three mount points must give three Unmount calls before the single Format.
    const QByteArray mountPoint = udisks.MountPoint(second);
    udisks.SetMountPoints(second, {mountPoint, mountPoint + "-bind", mountPoint + "-other"});
    EXPECT_EQ(Run(second, {.quick = true}), FormatDialogResult::Formatted);
    EXPECT_EQ(fakeformat::Calls(second), (QStringList{"Unmount", "Unmount", "Unmount",
                                                      "Format vfat label=SONGS update-partition-type=true", "Mount"}));
}

TEST_F(FormatDialogTest, StaysOpenWhileTheFormatRuns) {
    // A format that takes a moment, as a real one does.
    udisks.AddMethod(second, kBlockInterface, QStringLiteral("Format"), QStringLiteral("sa{sv}"), QString(),
                     QStringLiteral("import time\ntime.sleep(0.5)\n"));
    const RemovableDrive drive = DriveOf(second);
    bool stayedOpen = false;
    // Options 0 make the format quick. Any modal that is not the format dialog is closed so the
    // run cannot hang.
    RespondToModals([&] { FormatDriveDialog(nullptr, drive, letters, 0); },
                    [&](QWidget* modal) {
        auto* dialog = qobject_cast<FormatDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        // 开始 can be clicked once UDisks2 has said which file systems it can make.
        ASSERT_TRUE(WaitUntil([dialog] { return dialog->StartButton->isEnabled(); }));
        // Start is clicked and the nested handler answers Yes to the confirmation, which leaves
        // the half-second Format running.
        RespondToModals([dialog] { QTest::mouseClick(dialog->StartButton, Qt::LeftButton); },
                        [](QWidget* box) {
            if (auto* confirm = qobject_cast<QMessageBox*>(box)) confirm->button(QMessageBox::Yes)->click();
        });
        ASSERT_TRUE(dialog->Busy());
        // Rejecting while busy must not close the dialog. stayedOpen also requires both buttons
        // disabled and the working indicator shown.
        dialog->reject();  // Escape or the window's close button
        stayedOpen = dialog->isVisible() && !dialog->CloseButton->isEnabled() && !dialog->StartButton->isEnabled() &&
                     dialog->Working->isVisible();
        // The dialog is closed only after the format ends, so the fake's slow method does not
        // outlive the test.
        formatdriver::WaitWhileBusy(dialog);
        dialog->CloseButton->click();
    });
    EXPECT_TRUE(stayedOpen);
}

}  // namespace

namespace {
// Not run by default: shows the dialog and its confirmation on a real display and saves a
// picture of the screen with each, to check the Chinese text and the layout by eye.
//   Xvfb :91 -screen 0 1024x768x24 &
//   DISPLAY=:91 QT_QPA_PLATFORM=xcb window_format_test --gtest_also_run_disabled_tests
//       --gtest_filter='*LooksRight*'
// writes /tmp/format-dialog.png and /tmp/format-confirm.png.
TEST_F(FormatDialogTest, DISABLED_LooksRight) {
    // Events are processed for half a second so the window is painted. The whole screen is then
    // grabbed with ImageMagick's import, which must exit with 0.
    auto shoot = [](const char* path) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 500) QApplication::processEvents();
        EXPECT_EQ(QProcess::execute(QStringLiteral("import"), {"-window", "root", path}), 0);
    };
    const RemovableDrive drive = DriveOf(second);
    RespondToModals([&] { FormatDriveDialog(nullptr, drive, letters, kFormatOptionFull); },
                    [&](QWidget* modal) {
        auto* dialog = qobject_cast<FormatDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        WaitUntil([dialog] { return dialog->StartButton->isEnabled(); });
        shoot("/tmp/format-dialog.png");
        RespondToModals([dialog] { QTest::mouseClick(dialog->StartButton, Qt::LeftButton); },
                        [&](QWidget* box) {
            auto* confirm = qobject_cast<QMessageBox*>(box);
            if (!confirm) return;
            shoot("/tmp/format-confirm.png");
            // Answering No keeps the real format from running, so taking the pictures leaves the
            // stick untouched.
            confirm->button(QMessageBox::No)->click();
        });
        dialog->CloseButton->click();
    });
}
}  // namespace
