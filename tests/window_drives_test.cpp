#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <memory>

#include "drives/drives.h"
#include "support/fakeudisks_eject.h"
#include "support/modal.h"
#include "support/searchwait.h"
#include "support/slowstick.h"
#include "support/tempfolder.h"
#include "support/waituntil.h"
#include "support/windowfixture.h"
#include "window/checkrowlist.h"
#include "window/formatdialog.h"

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
// the current row; the source list while it shows drives as sources, the destination list while drives are the
// destination.
TEST_F(DrivesTest, RowsFollowTheSticksAndKeepTheirTicksAndTheCurrentRow) {
    for (bool sources : {false, true}) {
        SCOPED_TRACE(sources ? "source list" : "destination list");
        fake.Reset();
        const QString alpha = fake.AddDrive({.name = "sdb"});
        fake.AddDrive({.name = "sdc"});
        OpenWindow();
        if (sources) ui->sourceKind[1]->click();
        CheckRowList* list = sources ? ui->sourceList : ui->destinationList;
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
        window.reset();
    }
}

TEST_F(DrivesTest, AMountPointThatChangesUpdatesTheRow) {
    const QString block = fake.AddDrive({.name = "sdb"});
    OpenWindow();
    ExpectRows(ui->destinationList, {"D:"});
    ClickRow(ui->destinationList, 0);
    TempFolder elsewhere;
    elsewhere.MakeFolder("MUSIC");
    fake.SetMountPoints(block, {elsewhere.Join("MUSIC")});

    WaitUntil([&] { return ToolTipOf(ui->destinationList, 0).contains(QStringLiteral("MUSIC")); });
    EXPECT_TRUE(ToolTipOf(ui->destinationList, 0)
                    .contains(QStringLiteral("挂载点：") + QFile::decodeName(elsewhere.Join("MUSIC"))));
    ExpectRows(ui->destinationList, {"D: ticked current"});
    ui->openButton->click();  // opens where the stick is mounted now, without a word
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.first().toLocalFile(), QFile::decodeName(elsewhere.Join("MUSIC")));
}

TEST_F(DrivesTest, ATooltipSaysWhatTheDriveIs) {
    const QString block = fake.AddDrive(
        {.name = "sdb", .size = uint64_t(8) << 30, .label = QStringLiteral("音乐"), .idType = QStringLiteral("exfat")});
    OpenWindow();
    ExpectRows(ui->destinationList, {"D:"});
    QStringList lines = ToolTipOf(ui->destinationList, 0).split(QLatin1Char('\n'));
    // A row too long for the list (its free space is the test machine's disk) is cut in its
    // middle, and its tooltip begins with the whole row.
    if (lines.value(0) == ui->destinationList->Rows().Text(0)) lines.removeFirst();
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
    ExpectRows(ui->destinationList, {"D:", "E:"});
    const QStringList single = {"打开(&O)", "弹出(&E)", "格式化(&D)…"};
    // The destination list's drive menus end with the album, MP3 and automatic copy switches; the
    // source list's do not.
    const QStringList mp3 = {"按专辑文件夹存放(&L)", "复制时转换为MP3(&M)", "插入U盘后自动复制(&U)"};
    EXPECT_EQ(UseMenu(ui->destinationList, 1, false), single + mp3);
    ExpectRows(ui->destinationList, {"D:", "E:"});  // a right click changes neither the current row nor a tick
    EXPECT_EQ(UseMenu(ui->destinationList, 0, true), single + mp3);

    ClickRow(ui->destinationList, 1);
    EXPECT_EQ(UseMenu(ui->destinationList, 0, false), single + QStringList{"弹出所有勾选的驱动器(&J)"} + mp3);
    ui->sourceKind[1]->click();
    EXPECT_EQ(UseMenu(ui->sourceList, 0, true), single);
    ui->destinationKind[1]->click();  // category folders have their own menu, without the drive commands
    EXPECT_EQ(UseMenu(ui->destinationList, 0, false), (QStringList{"打开(&O)", "添加已有文件夹(&A)…"} +
                                                       QStringList{"复制时转换为MP3(&M)", "插入U盘后自动复制(&U)"}));
}

TEST_F(DrivesTest, EjectUnmountsThenPowersOffTheRowsDriveAndSaysItCanBePulledOut) {
    const QString alpha = fake.AddDrive({.name = "sdb"});
    const QString bravo = fake.AddDrive({.name = "sdc"});
    fakeeject::AddEjectMethods(alpha);
    fakeeject::AddEjectMethods(bravo);
    OpenWindow();
    ExpectRows(ui->destinationList, {"D:", "E:"});
    ClickRow(ui->destinationList, 0);
    fake.TakeCalls();

    EXPECT_EQ(MessagesOf([&] { UseMenu(ui->destinationList, 1, false, Qt::Key_E); }),
              QStringList{"现在可以安全地拔出驱动器E:了。"});
    EXPECT_EQ(fake.TakeCalls(), (QStringList{bravo + " Unmount", fake.DriveObject(bravo) + " PowerOff"}));
    ExpectRows(ui->destinationList, {"D: ticked current"});  // unmounted: its row goes, the other stays as it was
}

TEST_F(DrivesTest, EjectingTheTickedDrivesEjectsEachAndSaysSoInOneBox) {
    QStringList blocks;
    for (const char* name : {"sdb", "sdc", "sdd"}) {
        blocks << fake.AddDrive({.name = name});
        fakeeject::AddEjectMethods(blocks.last());
    }
    fakeeject::FailUnmount(blocks[2], QStringLiteral("Error unmounting /dev/sdd1: target is busy"));
    OpenWindow();
    ExpectRows(ui->destinationList, {"D:", "E:", "F:"});
    ClickRow(ui->destinationList, 0);
    ClickRow(ui->destinationList, 2);

    const QStringList shown = MessagesOf([&] { UseMenu(ui->destinationList, 1, true, Qt::Key_J); });

    EXPECT_EQ(
        shown,
        QStringList{"现在可以安全地拔出驱动器D:了。\n驱动器F:无法弹出：Error unmounting /dev/sdd1: target is busy"});
    const QStringList calls = fake.TakeCalls();
    EXPECT_TRUE(calls.contains(fake.DriveObject(blocks[0]) + " PowerOff"));
    EXPECT_FALSE(calls.contains(fake.DriveObject(blocks[2]) + " PowerOff"));
    EXPECT_FALSE(calls.contains(blocks[1] + " Unmount"));          // not ticked
    ExpectRows(ui->destinationList, {"E: current", "F: ticked"});  // the busy stick stays, ticked
}

TEST_F(DrivesTest, ARefusedEjectSaysWhyAndTheRowStays) {
    const QString block = fake.AddDrive({.name = "sdb"});
    fakeeject::AddEjectMethods(block);
    fakeeject::FailUnmount(block, QStringLiteral("Error unmounting /dev/sdb1: target is busy"));
    OpenWindow();
    ExpectRows(ui->destinationList, {"D:"});
    ClickRow(ui->destinationList, 0);

    EXPECT_EQ(MessagesOf([&] { UseMenu(ui->destinationList, 0, true, Qt::Key_E); }),
              QStringList{"驱动器D:无法弹出：Error unmounting /dev/sdb1: target is busy"});
    ExpectRows(ui->destinationList, {"D: ticked current"});
    EXPECT_FALSE(fake.TakeCalls().join(QLatin1Char(' ')).contains(QStringLiteral("PowerOff")));
}

TEST_F(DrivesTest, AfterASwapTheRowStandsForTheStickMountedNow) {
    const QString alpha = fake.AddDrive({.name = "sdb"});
    OpenWindow();
    ExpectRows(ui->destinationList, {"D:"});
    // The row goes and comes back for the new stick under the freed letter.
    fake.RemoveDrive(alpha);
    const QString bravo = fake.AddDrive({.name = "sdc"});
    fakeeject::AddEjectMethods(bravo);
    fake.TakeCalls();
    WaitUntil([&] { return ToolTipOf(ui->destinationList, 0).contains(QStringLiteral("/dev/sdc1")); });
    ExpectRows(ui->destinationList, {"D:"});
    EXPECT_EQ(MessagesOf([&] { UseMenu(ui->destinationList, 0, false, Qt::Key_E); }),
              QStringList{"现在可以安全地拔出驱动器D:了。"});
    EXPECT_EQ(fake.TakeCalls().value(0), bravo + " Unmount");  // the row now stands for the new stick
}

// While a copy runs, the rows still follow the sticks, and a drive's menu offers only to open it.
TEST_F(DrivesTest, WhileACopyRunsTheRowsFollowButNoEjectOrFormatIsOffered) {
    root.WriteFile("Tarn/老歌/a.mp3", QByteArray(1 << 20, 'a'));
    const QString stick = fake.AddDrive({.name = "sdb"});
    fakeeject::AddEjectMethods(stick);
    OpenWindow();
    ClickRow(ui->sourceList, 0);
    ASSERT_EQ(ExpectMessage([&] { ui->searchButton->click(); }), QStringList());
    WaitForSearchEnd(ui->searchButton);  // 全选 takes clicks again once the search has ended
    ui->selectAllButton->click();
    ExpectRows(ui->destinationList, {"D:"});
    ClickRow(ui->destinationList, 0);
    fake.TakeCalls();

    QStringList during;
    QStringList rowsDuring;
    QTimer::singleShot(0, window.get(), [&] {
        during = UseMenu(ui->destinationList, 0, false);
        fake.AddDrive({.name = "sdc"});  // the rows still follow the sticks
        WaitUntil([&] { return ui->destinationList->Rows().Count() == 2; });
        rowsDuring = Shown(ui->destinationList);
    });
    const QStringList shown = MessagesOf([&] {
        ui->copyButton->click();
        WaitForCopyEnd(*ui);
    });

    EXPECT_EQ(during, QStringList()) << "the destination list is disabled while the copy runs: no menu at all";
    EXPECT_EQ(rowsDuring, (QStringList{"D: ticked current", "E:"}));
    EXPECT_EQ(shown, QStringList{"复制完成！"});
    EXPECT_EQ(fake.TakeCalls(), QStringList());
    EXPECT_EQ(UseMenu(ui->destinationList, 0, false),
              (QStringList{"打开(&O)", "弹出(&E)", "格式化(&D)…", "弹出所有勾选的驱动器(&J)", "按专辑文件夹存放(&L)",
                           "复制时转换为MP3(&M)", "插入U盘后自动复制(&U)"}));
}

TEST_F(DrivesTest, SpaceTicksTheFocusedRowBeforeAnyClick) {
    fake.AddDrive({.name = "sdb"});
    OpenWindow();
    ExpectRows(ui->destinationList, {"D:"});
    for (CheckRowList* list : {ui->sourceList, ui->destinationList}) {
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
    ExpectRows(ui->destinationList, {"D:", "E:"});
    ClickRow(ui->destinationList, 1);
    const QPoint at = RowCentre(ui->destinationList, 0);
    QToolTip::showText(
        ui->destinationList->viewport()->mapToGlobal(at),
        ui->destinationList->Rows().data(ui->destinationList->Rows().index(0), Qt::ToolTipRole).toString(),
        ui->destinationList);
    shoot("/tmp/drive-tooltip.png");
    QToolTip::hideText();
    UseMenu(ui->destinationList, 0, false, Qt::Key_Escape, [&] { shoot("/tmp/drive-menu.png"); });

    // The menu key of a real keyboard, through the display server, on the current row.
    window->activateWindow();
    ui->destinationList->setFocus();
    ui->destinationList->SetCurrentRow(1);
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

namespace {
// What the window did with one command: how long it took to handle the click (until the click
// returned or a modal window showed, whichever came first), what it said (the text of each box,
// closed with OK, or the status of the format dialog, then closed) and how long after the click.
struct Handled {
    qint64 ms = -1;
    QStringList said;
    qint64 saidMs = -1;
};

// Clicks, then waits until `done`, or when there is none until something is said.
Handled Handle(const std::function<void()>& click, const std::function<bool()>& done = {}) {
    Handled handled;
    QElapsedTimer clock;
    RespondToModals(
        [&] {
        clock.start();
        click();
        if (handled.ms < 0) handled.ms = clock.elapsed();
        WaitUntil(
            done ? done : [&] { return !handled.said.isEmpty(); }, 10000);
        },
        [&](QWidget* modal) {
        if (handled.ms < 0) handled.ms = clock.elapsed();
        if (auto* dialog = qobject_cast<FormatDialog*>(modal)) {
            WaitUntil([&] { return !dialog->Status->text().isEmpty(); }, 10000);
            handled.said << dialog->Status->text();
            handled.saidMs = clock.elapsed();
            return dialog->reject();
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        handled.said << (box ? box->text() : QString::fromLatin1(modal->metaObject()->className()));
        handled.saidMs = clock.elapsed();
        modal->close();
    });
    return handled;
}

void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
}  // namespace

// With UDisks2 silent after start-up (its bus stopped), every command on drives is handled at
// once. What needs no word from UDisks2 goes on; what does ends within a few seconds in a message
// saying it did not answer, and silence is not absence: the rows and ticks stay as they were.
TEST_F(DrivesTest, WithUdisksSilentEveryDriveCommandIsHandledAtOnceAndEndsInAMessage) {
    root.WriteFile("Tarn/老歌/a.mp3", "song");
    const QString alpha = fake.AddDrive({.name = "sdb"});
    fakeeject::AddEjectMethods(alpha);
    fake.AddDrive({.name = "sdc"});
    OpenWindow();
    ClickRow(ui->sourceList, 0);
    ASSERT_EQ(ExpectMessage([&] {
                  Click(ui->searchButton);
                  WaitForSearchEnd(ui->searchButton);
              }),
              QStringList());
    Click(ui->selectAllButton);
    ExpectRows(ui->destinationList, {"D:", "E:"});
    ClickRow(ui->destinationList, 0);
    const QStringList drivesShown = {"D: ticked current", "E:"};
    ExpectRows(ui->destinationList, drivesShown);
    fake.PauseBus();

    const QString noAnswer = QStringLiteral("UDisks2 没有响应，请稍后再试。");
    const Handled open = Handle([&] { Click(ui->openButton); }, [&] { return !catcher.urls.isEmpty(); });
    EXPECT_LT(open.ms, 100) << "打开";
    EXPECT_EQ(open.said, QStringList()) << "opening needs no word from UDisks2";
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(QFile::encodeName(catcher.urls.first().toLocalFile()), fake.MountPoint(alpha));

    const Handled format = Handle([&] { Click(ui->formatOrNewButton); });
    EXPECT_LT(format.ms, 100) << "格盘: the dialog shows at once";
    EXPECT_LT(format.saidMs, 5000) << "a reply that never comes ends in a message";
    EXPECT_EQ(format.said, QStringList{"UDisks2 没有响应，无法格式化。请关闭后重试。"});

    const Handled copy = Handle([&] { Click(ui->copyButton); });
    EXPECT_LT(copy.ms, 100) << "复制";
    EXPECT_LT(copy.saidMs, 5000) << "a reply that never comes ends in a message";
    EXPECT_EQ(copy.said, QStringList{noAnswer});
    WaitForCopyEnd(*ui);
    ExpectRows(ui->destinationList, drivesShown);
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(fake.MountPoint(alpha) + "/mp3"))) << "nothing copied";

    QElapsedTimer menuClock;
    qint64 ejectMs = -1;
    const Handled eject = Handle([&] {
        UseMenu(ui->destinationList, 0, false, Qt::Key_E, [&] { menuClock.start(); });
        ejectMs = menuClock.elapsed();
    });
    EXPECT_LT(ejectMs, 100) << "弹出";
    EXPECT_LT(eject.saidMs, 5000) << "a reply that never comes ends in a message";
    EXPECT_EQ(eject.said, QStringList{"驱动器D:无法弹出：UDisks2 没有响应。"}) << "弹出";
    ExpectRows(ui->destinationList, drivesShown);

    const Handled sources = Handle([&] { Click(ui->sourceKind[1]); }, [] { return true; });
    EXPECT_LT(sources.ms, 100) << "移动磁盘";
    ExpectRows(ui->sourceList, {"D:", "E:"});  // as last heard

    ClickRow(ui->sourceList, 1);
    const Handled search = Handle([&] { Click(ui->searchButton); });
    EXPECT_LT(search.ms, 100) << "搜索";
    EXPECT_LT(search.saidMs, 5000) << "a reply that never comes ends in a message";
    EXPECT_EQ(search.said, QStringList{noAnswer});
    WaitForSearchEnd(ui->searchButton);
    ExpectRows(ui->sourceList, {"D:", "E: ticked current"});
    EXPECT_TRUE(ShowsSources(*ui));
    fake.ResumeBus();
}

// Drive ticks survive showing category folders in the destination list and coming back, for the sticks still
// there; a stick pulled meanwhile takes its tick with it, and one plugged in comes unticked.
TEST_F(DrivesTest, DriveTicksSurviveShowingCategoryFoldersAndBack) {
    fake.AddDrive({.name = "sdb"});
    const QString bravo = fake.AddDrive({.name = "sdc"});
    fake.AddDrive({.name = "sdd"});
    OpenWindow();
    ExpectRows(ui->destinationList, {"D:", "E:", "F:"});
    ClickRow(ui->destinationList, 0);
    ClickRow(ui->destinationList, 1);

    Click(ui->destinationKind[1]);
    EXPECT_EQ(RowTexts(ui->destinationList), QStringList{"老歌"});
    Click(ui->destinationKind[0]);
    ExpectRows(ui->destinationList, {"D: ticked", "E: ticked", "F:"});

    Click(ui->destinationKind[1]);
    fake.RemoveDrive(bravo);
    fake.AddDrive({.name = "sde"});  // the freed letter, another stick
    Click(ui->destinationKind[0]);
    ExpectRows(ui->destinationList, {"D: ticked", "E:", "F:"});
    EXPECT_TRUE(ToolTipOf(ui->destinationList, 1).contains(QStringLiteral("/dev/sde1")));
}

// A stick whose file system stops answering holds no one: the window shows at once, the stick's
// row and tooltip say 无响应 rather than wait for it, another stick plugged in shows, clicks are
// handled meanwhile, and a command on the frozen stick says why it does nothing.
TEST_F(DrivesTest, AFrozenStickHoldsNeitherTheStartNorTheOtherSticks) {
    SlowStick stick(0);
    REQUIRE_MOUNTED(stick);
    fake.AddDrive({.name = "sdb", .mountPoint = stick.Path()});
    stick.Freeze();

    QElapsedTimer clock;
    clock.start();
    window = std::make_unique<MainWindow>();
    ui = std::make_unique<WindowControls>(window.get());
    window->show();
    QApplication::processEvents();
    EXPECT_LT(clock.elapsed(), 1000) << "the window shows at once";
    WaitUntil([&] { return RowTexts(ui->destinationList) == QStringList{"D:\\(无响应)"}; });
    EXPECT_EQ(RowTexts(ui->destinationList), QStringList{"D:\\(无响应)"});
    EXPECT_TRUE(ToolTipOf(ui->destinationList, 0).contains(QStringLiteral("容量：8.00 GB（无响应）")))
        << ToolTipOf(ui->destinationList, 0).toStdString();

    fake.AddDrive({.name = "sdc"});
    clock.restart();
    Click(ui->extensionBoxes[0]);
    EXPECT_LT(clock.elapsed(), 100) << "a click while the new stick is looked at";
    ExpectRows(ui->destinationList, {"D:", "E:"});
    EXPECT_EQ(RowTexts(ui->destinationList).value(0), QStringLiteral("D:\\(无响应)"));
    EXPECT_FALSE(RowTexts(ui->destinationList).value(1).contains(QStringLiteral("无响应")));

    ClickRow(ui->destinationList, 0);
    const Handled open = Handle([&] { Click(ui->openButton); });
    EXPECT_LT(open.ms, 100);
    EXPECT_EQ(open.said, QStringList{"驱动器D:无响应，请检查后重试。"});
    EXPECT_TRUE(catcher.urls.isEmpty());
    stick.Thaw();
}
