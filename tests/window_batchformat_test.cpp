// Formatting the ticked sticks at once from the drive menu: one dialog, one confirmation naming
// each stick, each formatted side by side with its own result; a stick swapped meanwhile is refused
// and the others go on.
#include <gtest/gtest.h>

#include "drives/drives.h"
#include "support/fakeudisks.h"
#include "support/fakeudisks_format.h"
#include "support/formatdialogdriver.h"
#include "support/menus.h"
#include "support/qtprint.h"
#include "support/waituntil.h"
#include "support/windowfixture.h"

namespace {
constexpr uint64_t kGiB = uint64_t(1) << 30;

class BatchFormat : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        for (const char* name : {"sdb", "sdc", "sdd"}) sticks << AddStick(QString::fromLatin1(name), 8 * kGiB);
        OpenWindow();
        WaitUntil([&] { return ui->destinationList->Rows().Count() == 3; });
    }
    QString AddStick(const QString& name, uint64_t size, const QString& uuid = {}) {
        const QString block = fake.AddDrive(
            {.name = name, .size = size, .label = name.toUpper(), .uuid = uuid.isEmpty() ? "UUID-" + name : uuid});
        fakeformat::AddFormatMethods(block);
        return block;
    }
    // A right click on a row, then the entry with that accelerator; the entries the menu showed.
    QStringList PickFromMenu(int row, Qt::Key key) {
        CheckRowList* list = ui->destinationList;
        return UseMenu(list, list->visualRect(list->Rows().index(row)).center(), key);
    }
    QStringList sticks;
};

TEST_F(BatchFormat, TheEntryShowsOnlyWithTwoOrMoreTicked) {
    const QString entry = QStringLiteral("格式化所有勾选的驱动器(&F)…");
    EXPECT_FALSE(PickFromMenu(0, Qt::Key_Escape).join(QLatin1Char('|')).contains(entry));
    ClickRow(ui->destinationList, 0);
    EXPECT_FALSE(PickFromMenu(0, Qt::Key_Escape).join(QLatin1Char('|')).contains(entry));
    ClickRow(ui->destinationList, 1);
    EXPECT_EQ(PickFromMenu(1, Qt::Key_Escape).value(4), entry);
}

// The middle stick is swapped for another (same slot, same letter, another file system) after the
// dialog opened: it is refused, and the other two are formatted as asked.
TEST_F(BatchFormat, EachStickIsFormattedOnItsOwnAndASwappedOneIsRefused) {
    for (int row = 0; row < 3; ++row) ClickRow(ui->destinationList, row);
    QString swapped;
    const auto swap = [&] {
        fake.RemoveDrive(sticks[1]);
        // Once the window has seen it go, its freed letter goes to the stick in the same slot.
        ASSERT_TRUE(WaitUntil([&] { return ui->destinationList->Rows().Count() == 2; }));
        swapped = AddStick(QStringLiteral("sdc"), 8 * kGiB, QStringLiteral("OTHER"));
    };
    FormatDialogSeen seen;
    seen = RunFormatDialog([&] { PickFromMenu(2, Qt::Key_F); },
                           {.type = "vfat", .label = QStringLiteral("SONGS"), .quick = true, .beforeStart = swap});

    EXPECT_EQ(seen.title, QStringLiteral("格式化 3 个驱动器"));
    EXPECT_EQ(seen.driveName, QStringLiteral("D:（SDB）  Tarn Test sdb  8.00 GB\n"
                                             "E:（SDC）  Tarn Test sdc  8.00 GB\n"
                                             "F:（SDD）  Tarn Test sdd  8.00 GB"));
    EXPECT_EQ(seen.defaultLabel, QString()) << "three labels: none of them for all";
    EXPECT_EQ(seen.confirmation, QStringLiteral("格式化将删除以下驱动器上的所有数据，且无法恢复：\n\n"
                                                "D:（SDB）  Tarn Test sdb  8.00 GB\n"
                                                "E:（SDC）  Tarn Test sdc  8.00 GB\n"
                                                "F:（SDD）  Tarn Test sdd  8.00 GB\n\n"
                                                "确定要格式化吗？"));
    EXPECT_TRUE(seen.confirmationDefaultsToNo);
    EXPECT_EQ(seen.status, QStringLiteral("D:  格式化完毕。\n"
                                          "E:  驱动器E:已拔出或已更换，请重新选择。\n"
                                          "F:  格式化完毕。"));
    const QStringList formatted{"Unmount", "Format vfat label=SONGS update-partition-type=true", "Mount"};
    EXPECT_EQ(fakeformat::Calls(sticks[0]), formatted);
    EXPECT_EQ(fakeformat::Calls(sticks[2]), formatted);
    EXPECT_EQ(fakeformat::Calls(swapped), QStringList());
    EXPECT_FALSE(seen.startEnabledAfter) << "each stick is formatted or no longer the one named";
}

// A drive larger than FAT32 suits makes exFAT the choice for all; saying no formats none.
TEST_F(BatchFormat, NoAtTheConfirmationFormatsNone) {
    const QString large = AddStick(QStringLiteral("sde"), 64 * kGiB);
    WaitUntil([&] { return ui->destinationList->Rows().Count() == 4; });
    ClickRow(ui->destinationList, 0);
    ClickRow(ui->destinationList, 3);
    const FormatDialogSeen seen = RunFormatDialog([&] { PickFromMenu(3, Qt::Key_F); }, {.confirm = false});
    EXPECT_EQ(seen.defaultType, QStringLiteral("exfat"));
    EXPECT_FALSE(seen.confirmation.isEmpty());
    EXPECT_TRUE(seen.startEnabledAfter);
    for (const QString& block : {sticks[0], large}) EXPECT_EQ(fakeformat::Calls(block), QStringList());
}
}  // namespace
