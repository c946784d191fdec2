// Every stick of a copy onto drives at a glance: a line each in the found files' place, whole at
// the window's size with ten sticks, each with its own bar, then how it ended and its own 弹出.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <vector>

#include "support/copywindow.h"
#include "support/fakeudisks_eject.h"
#include "support/filefixtures.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/slowstick.h"
#include "support/waituntil.h"
#include "window/stickline.h"
#include "window/stickpanel.h"

namespace {
constexpr int kSticks = 10;

// Ten slow sticks ticked, four files of 1 MiB found and ticked: about 2 s a stick at 2 MB/s.
class StickPanelTest : public CopyWindow {
  protected:
    void SetUp() override {
        CopyWindow::SetUp();
        if (!FuseAvailable()) GTEST_SKIP() << "FUSE is not available";
        for (int i = 0; i < kSticks; ++i) {
            sticks.push_back(std::make_unique<SlowStick>(2'000'000));
            ASSERT_TRUE(sticks.back()->Mounted()) << sticks.back()->Error().toStdString();
            blocks.push_back(
                fake.AddDrive({.name = QStringLiteral("sd%1").arg(QChar(u'b' + i)),
                               .mountPoint = sticks.back()->Path(),
                               .label = i % 2 ? QStringLiteral("车载音乐2026") : QStringLiteral("SONGS")}));
            fakeeject::AddEjectMethods(blocks.back());
        }
        for (int i = 0; i < 4; ++i) Source("song" + QByteArray::number(i) + ".mp3", QByteArray(1 << 20, char('a' + i)));
        OpenWindow();
        SearchAndTickAll();
        for (const auto& stick : sticks) TickStick(stick->Path());
        panel = window->findChild<StickPanel*>(QStringLiteral("StickPanel"));
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override {
        CopyWindow::TearDown();
        sticks.clear();
    }

    // Every line is whole in the panel's view and each of its words whole in its label, as drawn.
    void ExpectEveryLineWhole() {
        const QList<StickLine*> lines = panel->Lines();
        ASSERT_EQ(lines.size(), kSticks);
        auto* scroll = panel->findChild<QScrollArea*>();
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "ten sticks fit without a scroll bar";
        const QRect view(scroll->viewport()->mapTo(panel, QPoint()), scroll->viewport()->size());
        for (StickLine* line : lines) {
            const QRect placed(line->mapTo(panel, QPoint()), line->size());
            EXPECT_TRUE(view.contains(placed)) << line->Letter->text().toStdString();
            for (QLabel* label : {line->Letter, line->VolumeLabel, line->Percent, line->Detail}) {
                if (label->text().isEmpty()) continue;
                EXPECT_TRUE(label->isVisible()) << label->text().toStdString();
                EXPECT_TRUE(line->rect().contains(label->geometry())) << label->text().toStdString();
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                    << label->text().toStdString();
                EXPECT_LE(label->fontMetrics().height(), label->contentsRect().height()) << label->text().toStdString();
            }
            EXPECT_GT(line->Bar->width(), 40);
        }
    }

    std::vector<std::unique_ptr<SlowStick>> sticks;
    StickPanel* panel = nullptr;
};

TEST_F(StickPanelTest, TenSticksEachReadWholeWhileAndAfterTheCopy) {
    bool sawRunning = false;
    QStringList texts;
    RespondToModals(
        [&] {
        QTest::mouseClick(ui->copyButton, Qt::LeftButton);
        // Each line shows its own speed and time left once a second of writing has been seen.
        sawRunning = WaitUntil(
            [&] {
            const QList<StickLine*> lines = panel->Lines();
            return lines.size() == kSticks && std::all_of(lines.begin(), lines.end(), [](StickLine* line) {
                       return line->Detail->text().contains(QStringLiteral("MB/s")) ||
                              line->Detail->text().contains(QStringLiteral("KB/s"));
                   });
            },
            30000);
        if (sawRunning) {
            EXPECT_TRUE(panel->isVisible());
            EXPECT_FALSE(ui->sourceList->isVisible()) << "the panel takes the found files' place";
            EXPECT_EQ(panel->geometry(), ui->sourceList->geometry());
            for (StickLine* line : panel->Lines()) {
                EXPECT_TRUE(line->Detail->text().contains(QStringLiteral("剩余 ")))
                    << line->Detail->text().toStdString();
                EXPECT_TRUE(line->Percent->text().endsWith('%'));
            }
            ExpectEveryLineWhole();
        }
        WaitForCopyEnd();
        },
        [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        texts << box->text();
        box->buttons().first()->click();
    });
    ASSERT_TRUE(sawRunning) << "no line showed its speed while the copy ran";
    EXPECT_EQ(texts, QStringList{kAllCopied});

    // After the copy the panel stays, each line saying how its stick ended, with its 弹出.
    EXPECT_TRUE(panel->isVisible());
    QStringList letters;
    for (StickLine* line : panel->Lines()) {
        letters << line->Letter->text();
        EXPECT_EQ(line->Detail->text(), QStringLiteral("完成，可以拔出"));
        EXPECT_EQ(line->Percent->text(), QStringLiteral("100%"));
        EXPECT_EQ(line->Bar->value(), line->Bar->maximum());
        EXPECT_TRUE(line->EjectButton->isVisible());
    }
    EXPECT_EQ(letters, (QStringList{"D:", "E:", "F:", "G:", "H:", "I:", "J:", "K:", "L:", "M:"}));
    ExpectEveryLineWhole();

    // 弹出 on the third line ejects that stick as the row's menu does: unmounted, then powered off.
    fake.TakeCalls();
    StickLine* third = panel->Lines().at(2);
    QTest::mouseClick(third->EjectButton, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return third->Detail->text() == QStringLiteral("已弹出，可以拔出"); }))
        << third->Detail->text().toStdString();
    EXPECT_EQ(fake.TakeCalls(), (QStringList{blocks[2] + " Unmount", fake.DriveObject(blocks[2]) + " PowerOff"}));
    EXPECT_FALSE(third->EjectButton->isVisible());

    // A search gives the found files their place back.
    QTest::mouseClick(ui->searchButton, Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(ui->sourceList->isVisible());
}

TEST_F(StickPanelTest, TheBackButtonGivesTheFoundFilesTheirPlace) {
    RespondToModals(
        [&] {
        QTest::mouseClick(ui->copyButton, Qt::LeftButton);
        WaitForCopyEnd();
        },
        [](QWidget* modal) { modal->close(); });
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->BackButton->text(), QStringLiteral("返回文件列表(&R)"));
    QTest::mouseClick(panel->BackButton, Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(ui->sourceList->isVisible());
    EXPECT_EQ(ui->sourceList->Rows().TickedCount(), 4) << "the found files as they were";
}

// Run by hand under a real display to look at the panel with ten sticks mid-copy:
// xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb build/tests/window_stickpanel_test
//   --gtest_also_run_disabled_tests --gtest_filter='*LooksRight'
TEST_F(StickPanelTest, DISABLED_LooksRight) {
    RespondToModals(
        [&] {
        QTest::mouseClick(ui->copyButton, Qt::LeftButton);
        WaitUntil([&] {
            const QList<StickLine*> lines = panel->Lines();
            return !lines.isEmpty() && lines.last()->Detail->text().contains(QStringLiteral("剩余"));
        });
        EXPECT_EQ(QProcess::execute(QStringLiteral("import"), {"-window", "root", "/tmp/stick-panel.png"}), 0);
        WaitForCopyEnd();
        },
        [](QWidget* modal) { modal->close(); });
    EXPECT_EQ(QProcess::execute(QStringLiteral("import"), {"-window", "root", "/tmp/stick-panel-end.png"}), 0);
}
}  // namespace
