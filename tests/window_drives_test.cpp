#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocumentFragment>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <memory>

#include "drives/drives.h"
#include "support/fakeudisks_eject.h"
#include "support/modal.h"
#include "support/tempfolder.h"
#include "support/waituntil.h"
#include "support/windowfixture.h"
#include "window/checkrowlist.h"

namespace {
// A row as the user sees it: "E:" and, when so, "ticked" and "current".
QString Shown(const CheckRowList* list, int row) {
    QString shown = list->Rows().Text(row).left(2);
    if (list->Rows().Ticked(row)) shown += QStringLiteral(" ticked");
    if (list->CurrentRow() == row) shown += QStringLiteral(" current");
    return shown;
}

QStringList Shown(const CheckRowList* list) {
    QStringList rows;
    for (int i = 0; i < list->Rows().Count(); ++i) rows << Shown(list, i);
    return rows;
}

QPoint RowCentre(CheckRowList* list, int row) { return list->visualRect(list->Rows().index(row)).center(); }

// The tooltip the list shows when the mouse rests on a row, as plain text.
QString ToolTipOf(CheckRowList* list, int row) {
    QToolTip::hideText();
    const QPoint at = RowCentre(list, row);
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    return QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
}

// Opens a row's menu (a right click, or the menu key on the current row), reads its entries and
// picks the one whose accelerator is key (or closes it with Escape). Returns the entries shown.
QStringList UseMenu(CheckRowList* list, int row, bool byKeyboard, int key = Qt::Key_Escape,
                    const std::function<void()>& whileShown = {}) {
    QStringList entries;
    bool shown = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || shown) return;
        shown = true;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator()) entries << action->text();
        if (whileShown) whileShown();
        QTest::keyClick(menu, Qt::Key(key));
    });
    poll.start();
    if (byKeyboard) {
        list->SetCurrentRow(row);
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4), list->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(list, &event);
    } else {
        const QPoint at = RowCentre(list, row);
        const QPoint global = list->viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &press);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, global);
        QApplication::sendEvent(list->viewport(), &event);
    }
    poll.stop();
    return entries;
}

class DrivesTest : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        RemovableDrives();  // the letters of an earlier test's drives are freed now
        root.MakeFolder("Tarn/老歌");
    }
    // Waits until the list shows these rows; the test fails with what it shows otherwise.
    static void ExpectRows(const CheckRowList* list, const QStringList& expected) {
        WaitUntil([&] { return Shown(list) == expected; });
        EXPECT_EQ(Shown(list), expected);
    }
    // The message boxes an action shows (each closed with OK), waiting for an eject's box to come.
    static QStringList MessagesOf(const std::function<void()>& action) {
        QStringList shown;
        RespondToModals(
            [&] {
            action();
            WaitUntil([&] { return !shown.isEmpty(); });
            },
            [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            shown << (box ? box->text() : QString::fromLatin1(modal->metaObject()->className()));
            modal->close();
        });
        return shown;
    }
};
}  // namespace

// Both lists follow the sticks as they are plugged in and pulled out, keeping ticks, places and
// the current row; List1 while it shows drives as sources, List2 while drives are the destination.
TEST_F(DrivesTest, RowsFollowTheSticksAndKeepTheirTicksAndTheCurrentRow) {
    for (bool sources : {false, true}) {
        SCOPED_TRACE(sources ? "List1" : "List2");
        fake.Reset();
        RemovableDrives();
        const QString alpha = fake.AddDrive({.name = "sdb"});
        fake.AddDrive({.name = "sdc"});
        OpenWindow();
        if (sources) ui->fm[1]->click();
        CheckRowList* list = sources ? ui->List1 : ui->List2;
        ExpectRows(list, {"D:", "E:"});
        ClickRow(list, 1);
        ExpectRows(list, {"D:", "E: ticked current"});

        const QString charlie = fake.AddDrive({.name = "sdd"});
        ExpectRows(list, {"D:", "E: ticked current", "F:"});
        fake.RemoveDrive(alpha);
        ExpectRows(list, {"E: ticked current", "F:"});
        fake.AddDrive({.name = "sde"});  // the lowest free letter, in its place
        ExpectRows(list, {"D:", "E: ticked current", "F:"});

        // The current row's stick goes: no row is current, so no command acts on a neighbour.
        ClickRow(list, 2);
        ExpectRows(list, {"D:", "E: ticked", "F: ticked current"});
        fake.RemoveDrive(charlie);
        ExpectRows(list, {"D:", "E: ticked"});
        ui.reset();
        fac.reset();
    }
}

TEST_F(DrivesTest, AMountPointThatChangesUpdatesTheRow) {
    const QString block = fake.AddDrive({.name = "sdb"});
    OpenWindow();
    ExpectRows(ui->List2, {"D:"});
    ClickRow(ui->List2, 0);
    TempFolder elsewhere;
    elsewhere.MakeFolder("MUSIC");
    fake.SetMountPoints(block, {elsewhere.Join("MUSIC")});

    WaitUntil([&] { return ToolTipOf(ui->List2, 0).contains(QStringLiteral("MUSIC")); });
    EXPECT_TRUE(
        ToolTipOf(ui->List2, 0).contains(QStringLiteral("挂载点：") + QFile::decodeName(elsewhere.Join("MUSIC"))));
    ExpectRows(ui->List2, {"D: ticked current"});
    ui->Copen->click();  // opens where the stick is mounted now, without a word
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.first().toLocalFile(), QFile::decodeName(elsewhere.Join("MUSIC")));
}

TEST_F(DrivesTest, ATooltipSaysWhatTheDriveIs) {
    const QString block = fake.AddDrive(
        {.name = "sdb", .size = uint64_t(8) << 30, .label = QStringLiteral("音乐"), .idType = QStringLiteral("exfat")});
    OpenWindow();
    ExpectRows(ui->List2, {"D:"});
    QStringList lines = ToolTipOf(ui->List2, 0).split(QLatin1Char('\n'));
    // A row too long for the list (its free space is the test machine's disk) is cut in its
    // middle, and its tooltip begins with the whole row.
    if (lines.value(0) == ui->List2->Rows().Text(0)) lines.removeFirst();
    ASSERT_EQ(lines.size(), 6) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("卷标：音乐"));
    EXPECT_EQ(lines[1], QStringLiteral("型号：Tarn Test sdb"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("容量：8.00 GB（可用 "))) << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("文件系统：exFAT"));
    EXPECT_EQ(lines[4], QStringLiteral("挂载点：") + QFile::decodeName(fake.MountPoint(block)));
    EXPECT_EQ(lines[5], QStringLiteral("设备：/dev/sdb1"));
}

TEST_F(DrivesTest, TheMenuOfADriveRowOffersOpenEjectFormatAndEjectingTheTickedOnes) {
    fake.AddDrive({.name = "sdb"});
    fake.AddDrive({.name = "sdc"});
    OpenWindow();
    ExpectRows(ui->List2, {"D:", "E:"});
    const QStringList single = {"打开(&O)", "弹出(&E)", "格式化(&D)…"};
    EXPECT_EQ(UseMenu(ui->List2, 1, false), single);
    ExpectRows(ui->List2, {"D:", "E: current"});  // the right click made it current, its tick as it was
    EXPECT_EQ(UseMenu(ui->List2, 0, true), single);

    ClickRow(ui->List2, 1);
    EXPECT_EQ(UseMenu(ui->List2, 0, false), single + QStringList{"弹出所有勾选的驱动器(&J)"});
    ui->fm[1]->click();
    EXPECT_EQ(UseMenu(ui->List1, 0, true), single);
    ui->Outs[1]->click();  // category folders have their own menu, without the drive commands
    EXPECT_EQ(UseMenu(ui->List2, 0, false), (QStringList{"打开(&O)", "添加已有文件夹(&A)…"}));
}

TEST_F(DrivesTest, EjectUnmountsThenPowersOffTheRowsDriveAndSaysItCanBePulledOut) {
    const QString alpha = fake.AddDrive({.name = "sdb"});
    const QString bravo = fake.AddDrive({.name = "sdc"});
    fakeeject::AddEjectMethods(alpha);
    fakeeject::AddEjectMethods(bravo);
    OpenWindow();
    ExpectRows(ui->List2, {"D:", "E:"});
    ClickRow(ui->List2, 0);
    fake.TakeCalls();

    EXPECT_EQ(MessagesOf([&] { UseMenu(ui->List2, 1, false, Qt::Key_E); }),
              QStringList{"现在可以安全地拔出驱动器E:了。"});
    EXPECT_EQ(fake.TakeCalls(), (QStringList{bravo + " Unmount", fake.DriveObject(bravo) + " PowerOff"}));
    ExpectRows(ui->List2, {"D: ticked"});  // unmounted: its row goes, the other keeps its tick
}

TEST_F(DrivesTest, EjectingTheTickedDrivesEjectsEachAndSaysSoInOneBox) {
    QStringList blocks;
    for (const char* name : {"sdb", "sdc", "sdd"}) {
        blocks << fake.AddDrive({.name = name});
        fakeeject::AddEjectMethods(blocks.last());
    }
    fakeeject::FailUnmount(blocks[2], QStringLiteral("Error unmounting /dev/sdd1: target is busy"));
    OpenWindow();
    ExpectRows(ui->List2, {"D:", "E:", "F:"});
    ClickRow(ui->List2, 0);
    ClickRow(ui->List2, 2);

    const QStringList shown = MessagesOf([&] { UseMenu(ui->List2, 1, true, Qt::Key_J); });

    EXPECT_EQ(
        shown,
        QStringList{"现在可以安全地拔出驱动器D:了。\n驱动器F:无法弹出：Error unmounting /dev/sdd1: target is busy"});
    const QStringList calls = fake.TakeCalls();
    EXPECT_TRUE(calls.contains(fake.DriveObject(blocks[0]) + " PowerOff"));
    EXPECT_FALSE(calls.contains(fake.DriveObject(blocks[2]) + " PowerOff"));
    EXPECT_FALSE(calls.contains(blocks[1] + " Unmount"));  // not ticked
    ExpectRows(ui->List2, {"E: current", "F: ticked"});    // the busy stick stays, ticked
}

TEST_F(DrivesTest, ARefusedEjectSaysWhyAndTheRowStays) {
    const QString block = fake.AddDrive({.name = "sdb"});
    fakeeject::AddEjectMethods(block);
    fakeeject::FailUnmount(block, QStringLiteral("Error unmounting /dev/sdb1: target is busy"));
    OpenWindow();
    ExpectRows(ui->List2, {"D:"});
    ClickRow(ui->List2, 0);

    EXPECT_EQ(MessagesOf([&] { UseMenu(ui->List2, 0, true, Qt::Key_E); }),
              QStringList{"驱动器D:无法弹出：Error unmounting /dev/sdb1: target is busy"});
    ExpectRows(ui->List2, {"D: ticked current"});
    EXPECT_FALSE(fake.TakeCalls().join(QLatin1Char(' ')).contains(QStringLiteral("PowerOff")));
}

TEST_F(DrivesTest, AfterASwapTheRowStandsForTheStickMountedNow) {
    const QString alpha = fake.AddDrive({.name = "sdb"});
    OpenWindow();
    ExpectRows(ui->List2, {"D:"});
    // The row goes and comes back for the new stick under the freed letter.
    fake.RemoveDrive(alpha);
    const QString bravo = fake.AddDrive({.name = "sdc"});
    fakeeject::AddEjectMethods(bravo);
    fake.TakeCalls();
    WaitUntil([&] { return ToolTipOf(ui->List2, 0).contains(QStringLiteral("/dev/sdc1")); });
    ExpectRows(ui->List2, {"D:"});
    EXPECT_EQ(MessagesOf([&] { UseMenu(ui->List2, 0, false, Qt::Key_E); }),
              QStringList{"现在可以安全地拔出驱动器D:了。"});
    EXPECT_EQ(fake.TakeCalls().value(0), bravo + " Unmount");  // the row now stands for the new stick
}

// While a copy runs, the rows still follow the sticks, and a drive's menu offers only to open it.
TEST_F(DrivesTest, WhileACopyRunsTheRowsFollowButNoEjectOrFormatIsOffered) {
    root.WriteFile("Tarn/老歌/a.mp3", QByteArray(1 << 20, 'a'));
    const QString stick = fake.AddDrive({.name = "sdb"});
    fakeeject::AddEjectMethods(stick);
    OpenWindow();
    ClickRow(ui->List1, 0);
    ASSERT_EQ(ExpectMessage([&] { ui->Find->click(); }), QStringList());
    ui->Sel->click();
    ExpectRows(ui->List2, {"D:"});
    ClickRow(ui->List2, 0);
    fake.TakeCalls();

    QStringList during;
    QStringList rowsDuring;
    QTimer::singleShot(0, fac.get(), [&] {
        during = UseMenu(ui->List2, 0, false);
        fake.AddDrive({.name = "sdc"});  // the rows still follow the sticks
        WaitUntil([&] { return ui->List2->Rows().Count() == 2; });
        rowsDuring = Shown(ui->List2);
    });
    const QStringList shown = MessagesOf([&] {
        ui->Cop->click();
        WaitForCopyEnd(*ui);
    });

    EXPECT_EQ(during, QStringList()) << "List2 is disabled while the copy runs: no menu at all";
    EXPECT_EQ(rowsDuring, (QStringList{"D: ticked current", "E:"}));
    EXPECT_EQ(shown, QStringList{"复制完成！"});
    EXPECT_EQ(fake.TakeCalls(), QStringList());
    EXPECT_EQ(UseMenu(ui->List2, 0, false),
              (QStringList{"打开(&O)", "弹出(&E)", "格式化(&D)…", "弹出所有勾选的驱动器(&J)"}));
}

TEST_F(DrivesTest, SpaceTicksTheFocusedRowBeforeAnyClick) {
    fake.AddDrive({.name = "sdb"});
    OpenWindow();
    ExpectRows(ui->List2, {"D:"});
    for (CheckRowList* list : {ui->List1, ui->List2}) {
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Space);
        EXPECT_TRUE(list->Rows().Ticked(0)) << list->objectName().toStdString();
        EXPECT_EQ(list->CurrentRow(), 0);
    }
}

// Run by hand under a real display to look at the tooltip and the menu:
// xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb build/tests/window_drives_test
//   --gtest_also_run_disabled_tests --gtest_filter='*LooksRight'
TEST_F(DrivesTest, DISABLED_LooksRight) {
    auto shoot = [](const char* path) {
        WaitUntil([] { return false; }, 500);
        EXPECT_EQ(QProcess::execute(QStringLiteral("import"), {"-window", "root", path}), 0);
    };
    fake.AddDrive({.name = "sdb",
                   .size = uint64_t(16) << 30,
                   .label = QStringLiteral("车载音乐"),
                   .idType = QStringLiteral("vfat")});
    fake.AddDrive({.name = "sdc", .label = QStringLiteral("儿歌")});
    OpenWindow();
    ExpectRows(ui->List2, {"D:", "E:"});
    ClickRow(ui->List2, 1);
    const QPoint at = RowCentre(ui->List2, 0);
    QToolTip::showText(ui->List2->viewport()->mapToGlobal(at),
                       ui->List2->Rows().data(ui->List2->Rows().index(0), Qt::ToolTipRole).toString(), ui->List2);
    shoot("/tmp/drive-tooltip.png");
    QToolTip::hideText();
    UseMenu(ui->List2, 0, false, Qt::Key_Escape, [&] { shoot("/tmp/drive-menu.png"); });

    // The menu key of a real keyboard, through the display server, on the current row.
    fac->activateWindow();
    ui->List2->setFocus();
    ui->List2->SetCurrentRow(1);
    WaitUntil([] { return false; }, 300);
    bool seen = false;
    QTimer poll;  // the menu runs its own loop: looked at and closed from inside it
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* menu = QApplication::activePopupWidget();
        if (!menu || seen) return;
        seen = true;
        shoot("/tmp/drive-menu-key.png");
        menu->close();
    });
    poll.start();
    QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Menu")});
    EXPECT_TRUE(WaitUntil([&] { return seen; }, 5000));
}
