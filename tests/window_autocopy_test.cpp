// Automatic copying: with 插入U盘后自动复制 on (the destination list's menu), each stick plugged in
// afterwards is filled with the ticked files in its own writer while the others go on, read back,
// and ejected once every file is verified; a stick that fails says why and stays; the sticks
// listed before are never touched; the status line counts; each stick adds its record line.
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <vector>

#include "support/copywindow.h"
#include "support/fakeudisks_eject.h"
#include "support/filefixtures.h"
#include "support/menus.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/slowstick.h"
#include "support/waituntil.h"
#include "window/stickline.h"
#include "window/stickpanel.h"

namespace {
const QString kSwitch = QStringLiteral("插入U盘后自动复制(&U)");
const QString kEjected = QStringLiteral("完成，已弹出，可以拔出");
const QList<QByteArray> kSongs = {"song0.mp3", "song1.mp3", "song2.mp3"};
constexpr qint64 kSongBytes = 512 << 10;
constexpr qint64 kRate = 2'000'000;  // bytes a second: a stick takes most of a second

// Three songs found and ticked; a stick listed before anything is turned on, which must stay as
// it is; sticks made beforehand and "plugged in" (listed by the stand-in) when a test says so.
class AutoCopyTest : public CopyWindow {
  protected:
    void SetUp() override {
        CopyWindow::SetUp();
        if (!FuseAvailable()) GTEST_SKIP() << "FUSE is not available";
        for (int i = 0; i < kSongs.size(); ++i) Source(kSongs[i], QByteArray(kSongBytes, char('a' + i)));
        before = fake.AddDrive({.name = QStringLiteral("sdb"), .label = QStringLiteral("OLD")});
        fakeeject::AddEjectMethods(before);
        OpenWindow();
        SearchAndTickAll();
        panel = window->findChild<StickPanel*>(QStringLiteral("StickPanel"));
        autoSwitch = window->findChild<QAction*>(QStringLiteral("AutoCopy"));
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(autoSwitch, nullptr);
    }
    void TearDown() override {
        CopyWindow::TearDown();
        sticks.clear();
    }

    // The destination list's menu, opened below its rows, and 插入U盘后自动复制 chosen by its key;
    // whether the entry showed checked.
    bool ChooseSwitch() {
        const QWidget* view = ui->destinationList->viewport();
        const MenuSeen menu =
            ReadMenu(ui->destinationList->viewport(), QPoint(view->width() / 2, view->height() - 4), Qt::Key_U);
        EXPECT_TRUE(menu.entries.contains(kSwitch)) << menu.entries.join(" | ").toStdString();
        return menu.checked.contains(kSwitch);
    }
    SlowStick& MakeStick(const SlowStick::Options& options = {}, qint64 rate = kRate) {
        sticks.push_back(std::make_unique<SlowStick>(rate, options));
        EXPECT_TRUE(sticks.back()->Mounted()) << sticks.back()->Error().toStdString();
        return *sticks.back();
    }
    // The stick is plugged in: UDisks2 lists it (InterfacesAdded); its block object.
    QString Plug(const SlowStick& stick, const QString& name, const QString& uuid = {}) {
        const QString block =
            fake.AddDrive({.name = name, .mountPoint = stick.Path(), .label = name.toUpper(), .uuid = uuid});
        fakeeject::AddEjectMethods(block);
        return block;
    }
    StickLine* LineOf(const QString& letter) const {
        for (StickLine* line : panel->Lines())
            if (line->Letter->text() == letter + ':') return line;
        return nullptr;
    }
    QString DetailOf(const QString& letter) const {
        const StickLine* line = LineOf(letter);
        return line ? line->Detail->text() : QStringLiteral("<no line>");
    }
    bool WaitForDetail(const QString& letter, const QString& text) {
        const bool seen = WaitUntil([&] { return DetailOf(letter) == text; }, 30000);
        EXPECT_EQ(DetailOf(letter), text);
        return seen;
    }
    // The stand-in's calls for one stick, in order: its unmount and its drive's power off.
    QStringList CallsOf(const QStringList& calls, const QString& block) const {
        QStringList own;
        for (const QString& call : calls)
            if (call.startsWith(block + ' ') || call.startsWith(fake.DriveObject(block) + ' '))
                own << call.section(' ', 1);
        return own;
    }
    void ExpectSongsOn(const SlowStick& stick) {
        for (int i = 0; i < kSongs.size(); ++i)
            EXPECT_EQ(ReadBytes(stick.BackingPath() + "/mp3/" + kSongs[i]), QByteArray(kSongBytes, char('a' + i)))
                << kSongs[i].toStdString();
    }
    static QStringList Entries(const QString& path) {
        return QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    }

    std::vector<std::unique_ptr<SlowStick>> sticks;
    QString before;
    StickPanel* panel = nullptr;
    QAction* autoSwitch = nullptr;
};

// Three sticks plugged one after another while the first is still being written: each is filled
// and read back in its own writer, then unmounted and powered off; the stick listed before stays.
TEST_F(AutoCopyTest, SticksPluggedWhileOthersWriteAreEachFilledVerifiedAndEjected) {
    EXPECT_FALSE(ChooseSwitch()) << "off at every start";
    EXPECT_TRUE(autoSwitch->isChecked());
    EXPECT_EQ(ui->statusLine->text(), QStringLiteral("自动复制已开启，请插入U盘"));
    for (QWidget* held : {static_cast<QWidget*>(ui->searchButton), static_cast<QWidget*>(ui->copyButton),
                          static_cast<QWidget*>(ui->sourceList), static_cast<QWidget*>(ui->selectAllButton)})
        EXPECT_FALSE(held->isEnabled()) << held->objectName().toStdString() << ": the files stay those ticked";
    EXPECT_TRUE(ui->destinationList->isEnabled()) << "its menu turns the switch off";

    // The first stick holds its writer at its last check of the songs until it is let go.
    SlowStick& first = MakeStick({.holdOpen = "mp3/song0.mp3"});
    SlowStick& second = MakeStick();
    SlowStick& third = MakeStick();
    fake.TakeCalls();
    const QString firstBlock = Plug(first, "sdc", "1111-AAAA");
    ASSERT_TRUE(first.WaitHeld()) << "the first stick was never written";
    EXPECT_TRUE(panel->isVisible()) << "the lines take the found files' place";
    EXPECT_EQ(ui->statusLine->text(), QStringLiteral("自动复制：已完成 0 个，正在复制 1 个"));

    const QString secondBlock = Plug(second, "sdd", "2222-BBBB");
    ASSERT_TRUE(WaitUntil([&] { return LineOf("F") != nullptr; })) << "no line for the second stick";
    const QString thirdBlock = Plug(third, "sde", "3333-CCCC");
    ASSERT_TRUE(WaitForDetail("F", kEjected));
    ASSERT_TRUE(WaitForDetail("G", kEjected));
    EXPECT_NE(DetailOf("E"), kEjected) << "the first stick is still held";
    EXPECT_EQ(ui->statusLine->text(), QStringLiteral("自动复制：已完成 2 个，正在复制 1 个"));

    first.ReleaseHold();
    ASSERT_TRUE(WaitForDetail("E", kEjected));
    EXPECT_EQ(ui->statusLine->text(), QStringLiteral("自动复制：已完成 3 个，正在复制 0 个"));

    const QStringList calls = fake.TakeCalls();
    for (const QString& block : {firstBlock, secondBlock, thirdBlock})
        EXPECT_EQ(CallsOf(calls, block), (QStringList{"Unmount", "PowerOff"})) << block.toStdString();
    EXPECT_EQ(CallsOf(calls, before), QStringList()) << "the stick listed before is not ejected";
    for (const SlowStick* stick : {&first, &second, &third}) ExpectSongsOn(*stick);
    EXPECT_EQ(Entries(QFile::decodeName(fake.MountPoint(before))), QStringList()) << "nothing written before";
    QStringList letters;
    for (StickLine* line : panel->Lines()) {
        letters << line->Letter->text();
        EXPECT_EQ(line->Percent->text(), QStringLiteral("100%"));
        EXPECT_FALSE(line->EjectButton->isVisible());
    }
    EXPECT_EQ(letters, (QStringList{"E:", "F:", "G:"}));
    EXPECT_EQ(RecordLines(), (QStringList{QStringLiteral("E:,SDC,1111-AAAA,SN-sdc,Test sdc,8589934592,3,0,0,3,完成"),
                                          QStringLiteral("F:,SDD,2222-BBBB,SN-sdd,Test sdd,8589934592,3,0,0,3,完成"),
                                          QStringLiteral("G:,SDE,3333-CCCC,SN-sde,Test sde,8589934592,3,0,0,3,完成")}));

    // Turned off, the window is as it was; a stick plugged in now is left alone.
    EXPECT_TRUE(ChooseSwitch()) << "the entry shows checked while it is on";
    EXPECT_FALSE(autoSwitch->isChecked());
    EXPECT_TRUE(ui->searchButton->isEnabled());
    EXPECT_TRUE(ui->copyButton->isEnabled());
    EXPECT_TRUE(ui->sourceList->isEnabled());
    SlowStick& late = MakeStick();
    Plug(late, "sdf");
    ASSERT_TRUE(WaitUntil([&] { return ui->destinationList->Rows().Count() == 2; }));
    EXPECT_EQ(Entries(QFile::decodeName(late.BackingPath())), QStringList());
    EXPECT_EQ(panel->Lines().size(), 3);
}

// A stick that cannot take the files, or does not keep them, says why on its line and is never
// ejected: nothing proves it holds the files. The others are filled as usual.
TEST_F(AutoCopyTest, AFailingStickSaysWhyAndIsNotEjected) {
    struct Case {
        const char* what;
        SlowStick::Options options;
        QString line;
        bool recorded;
    };
    const std::vector<Case> cases = {
        {"too small for the songs: nothing written",
         {.capacityBytes = 1 << 20},
         QStringLiteral("空间不足，未复制"),
         false},
        {"counterfeit: later songs laid over the first",
         {.capacityBytes = 64 << 20, .realCapacityBytes = 768 << 10},
         QStringLiteral("该U盘实际容量可能小于标称容量（扩容盘），数据不可靠"),
         true},
        {"pulled out before its last check ended", {.holdOpen = "mp3/song0.mp3"}, QStringLiteral("已拔出"), true},
    };
    ChooseSwitch();
    fake.TakeCalls();
    QStringList failedBlocks;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        SlowStick& stick = MakeStick(cases[i].options);
        const QString letter = QString(QChar(u'E' + int(i)));
        failedBlocks << Plug(stick, QStringLiteral("sd%1").arg(QChar(u'c' + int(i))));
        // Pulled out while its writer reads the songs again at the end, before it could be ejected.
        if (cases[i].options.holdOpen.size()) {
            ASSERT_TRUE(stick.WaitHeld());
            const int rows = ui->destinationList->Rows().Count();
            fake.RemoveDrive(failedBlocks.last());
            ASSERT_TRUE(WaitUntil([&] { return ui->destinationList->Rows().Count() == rows - 1; }));
            stick.Pull();  // and its writer goes on, to find it gone
        }
        ASSERT_TRUE(WaitForDetail(letter, cases[i].line));
        EXPECT_TRUE(LineOf(letter)->EjectButton->isVisible()) << "ejected only when the user asks";
        if (!cases[i].recorded) {
            EXPECT_EQ(Entries(QFile::decodeName(stick.BackingPath())), QStringList());
        }
    }
    // The next stick takes the letter the pulled one gave up, and its line.
    SlowStick& good = MakeStick();
    const QString goodBlock = Plug(good, "sdf");
    ASSERT_TRUE(WaitForDetail("G", kEjected));
    EXPECT_EQ(panel->Lines().size(), 3);
    ExpectSongsOn(good);
    EXPECT_EQ(ui->statusLine->text(), QStringLiteral("自动复制：已完成 1 个，正在复制 0 个，失败 3 个"));
    const QStringList calls = fake.TakeCalls();
    for (const QString& block : failedBlocks) EXPECT_EQ(CallsOf(calls, block), QStringList()) << block.toStdString();
    EXPECT_EQ(CallsOf(calls, goodBlock), (QStringList{"Unmount", "PowerOff"}));
    // A stick left alone for want of room has no record line; one written to has, with how its
    // writer ended: every song of the pulled one had been read back when it went.
    const QStringList lines = RecordLines();
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("F:,SDD,"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(",扩容盘"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("G:,SDE,"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",3,0,0,3,完成"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("G:,SDF,"))) << lines[2].toStdString();
}

// The same stick plugged in again after it was filled is a new arrival: every song is there
// already and left alone, and it is ejected again. Its line takes the place of the last one.
TEST_F(AutoCopyTest, TheSameStickPluggedInAgainFindsEverySongThereAndIsEjectedAgain) {
    ChooseSwitch();
    SlowStick& stick = MakeStick();
    QString block = Plug(stick, "sdc", "1111-AAAA");
    ASSERT_TRUE(WaitForDetail("E", kEjected));
    // Pulled out once ejected, then plugged in again.
    ASSERT_TRUE(WaitUntil([&] { return ui->destinationList->Rows().Count() == 1; })) << "its row goes once ejected";
    fake.RemoveDrive(block);
    fake.TakeCalls();
    block = Plug(stick, "sdc", "1111-AAAA");
    ASSERT_TRUE(WaitUntil([&] { return fake.TakeCalls().contains(fake.DriveObject(block) + " PowerOff"); }, 30000));
    ASSERT_TRUE(WaitForDetail("E", kEjected));
    EXPECT_EQ(panel->Lines().size(), 1);
    EXPECT_EQ(LineOf("E")->Detail->toolTip(), QStringLiteral("已复制 0，已存在 3，失败 0，已校验 0"));
    ExpectSongsOn(stick);
    EXPECT_EQ(Entries(QFile::decodeName(stick.BackingPath() + "/mp3")),
              (QStringList{"song0.mp3", "song1.mp3", "song2.mp3"}));
    EXPECT_EQ(ui->statusLine->text(), QStringLiteral("自动复制：已完成 2 个，正在复制 0 个"));
    EXPECT_EQ(RecordLines(), (QStringList{QStringLiteral("E:,SDC,1111-AAAA,SN-sdc,Test sdc,8589934592,0,3,0,0,完成"),
                                          QStringLiteral("E:,SDC,1111-AAAA,SN-sdc,Test sdc,8589934592,3,0,0,3,完成")}));
}

// The switch turns on only with files to copy, and says so; turned off while a stick is written,
// that stick is finished and ejected, and the window is given back only then.
TEST_F(AutoCopyTest, TurnsOnOnlyWithFilesTickedAndTurnedOffLetsTheRunningStickFinish) {
    QTest::mouseClick(ui->selectAllButton, Qt::LeftButton);  // unticks them all
    ChooseSwitch();
    EXPECT_FALSE(autoSwitch->isChecked());
    EXPECT_EQ(ui->statusLine->text(), QStringLiteral("自动复制：请先搜索并勾选要复制的文件"));
    EXPECT_TRUE(ui->searchButton->isEnabled());
    QTest::mouseClick(ui->selectAllButton, Qt::LeftButton);

    ChooseSwitch();
    ASSERT_TRUE(autoSwitch->isChecked());
    SlowStick& stick = MakeStick({.holdOpen = "mp3/song0.mp3"});
    const QString block = Plug(stick, "sdc");
    ASSERT_TRUE(stick.WaitHeld());
    ChooseSwitch();
    EXPECT_FALSE(autoSwitch->isChecked());
    EXPECT_FALSE(ui->searchButton->isEnabled()) << "a stick is still being written";
    EXPECT_FALSE(ui->copyButton->isEnabled());
    stick.ReleaseHold();
    ASSERT_TRUE(WaitForDetail("E", kEjected));
    ExpectSongsOn(stick);
    EXPECT_TRUE(ui->searchButton->isEnabled());
    EXPECT_TRUE(ui->copyButton->isEnabled());
    EXPECT_EQ(ui->statusLine->text(), QStringLiteral("自动复制：已完成 1 个，正在复制 0 个"));
}

// Closing the window while a stick is written asks first, as during any copy: 否 keeps both; 是
// stops the stick, which is not ejected, and the window closes once its writer has ended.
TEST_F(AutoCopyTest, ClosingWhileAStickIsWrittenAsksAndStopsItUnejected) {
    ChooseSwitch();
    SlowStick& stick = MakeStick({.holdOpen = "mp3/song0.mp3"});
    const QString block = Plug(stick, "sdc");
    ASSERT_TRUE(stick.WaitHeld());
    fake.TakeCalls();
    for (const bool yes : {false, true}) {
        QStringList asked;
        RespondToModals([&] { window->close(); },
                        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            asked << box->text();
            ClickButton(box, yes ? QStringLiteral("是(&Y)") : QStringLiteral("否(&N)"));
        });
        EXPECT_EQ(asked, QStringList{QStringLiteral("确定要停止复制吗？")});
        if (!yes) {
            EXPECT_TRUE(window->isVisible());
        }
    }
    stick.ReleaseHold();
    ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }, 30000)) << "the window closes once the stick stopped";
    EXPECT_EQ(CallsOf(fake.TakeCalls(), block), QStringList());
    EXPECT_NE(DetailOf("E"), kEjected);
}

// Run by hand under a real display to look at three sticks being filled automatically:
// xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb build/tests/window_autocopy_test
//   --gtest_also_run_disabled_tests --gtest_filter='*LooksRight'
TEST_F(AutoCopyTest, DISABLED_LooksRight) {
    ChooseSwitch();
    SlowStick& held = MakeStick({.holdOpen = "mp3/song0.mp3"});
    Plug(held, "sdc");
    ASSERT_TRUE(held.WaitHeld());
    SlowStick& done = MakeStick();
    SlowStick& slow = MakeStick({}, 100'000);
    SlowStick& small = MakeStick({.capacityBytes = 1 << 20});
    Plug(done, "sdd");
    Plug(slow, "sde");
    Plug(small, "sdf");
    WaitForDetail("F", kEjected);
    WaitUntil([&] { return DetailOf("G").contains(QStringLiteral("剩余")); });
    EXPECT_EQ(QProcess::execute(QStringLiteral("import"), {"-window", "root", "/tmp/auto-copy.png"}), 0);
    held.ReleaseHold();
    WaitForDetail("G", kEjected);
}
}  // namespace
