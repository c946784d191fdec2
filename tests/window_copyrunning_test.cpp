// While a copy runs: the window takes clicks at once, nothing clicked can change what is copied,
// and a stop (the copy button, Esc or closing the window) leaves nothing half-written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

#include "support/copywindow.h"
#include "support/filefixtures.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/searchwait.h"
#include "support/slowstick.h"

namespace {

TEST_F(CopyWindow, ClicksDuringTheCopyCannotChangeWhatItCopies) {
    const auto [d, e] = TwoSticksReady();
    // Handled while the copy runs: what could change it is disabled, so a new search, another
    // destination kind and other ticks are not taken.
    std::vector<QWidget*> disabled;
    QString copText;
    int handled = 0;
    QTimer::singleShot(0, window.get(), [&] {
        for (QWidget* control :
             std::initializer_list<QWidget*>{ui->sourceList, ui->destinationList, ui->searchButton, ui->selectAllButton,
                                             ui->formatOrNewButton, ui->sourceKind[0], ui->sourceKind[1],
                                             ui->sourceKind[2], ui->destinationKind[0], ui->destinationKind[1]})
            if (!control->isEnabled()) disabled.push_back(control);
        copText = ui->copyButton->text();
        Source("late.mp3", "late");
        ui->searchButton->click();
        WaitForSearchEnd(ui->searchButton);
        ui->destinationKind[1]->click();
        ClickRow(ui->sourceList, 0);
        ++handled;
    });

    EXPECT_EQ(Copy().texts, QStringList{kAllCopied});
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(disabled.size(), 10u)
        << "both lists, search, select all, format or new, and the source and destination kinds";
    EXPECT_EQ(copText, QStringLiteral("停止(&T)"));
    EXPECT_EQ(ui->sourceList->Rows().Count(), 2) << "no new search ran";
    EXPECT_EQ(ui->sourceList->Rows().TickedCount(), 2);
    EXPECT_FALSE(ui->destinationKind[1]->isChecked());
    for (const QByteArray& stick : {d, e}) EXPECT_EQ(EntryNames(stick + "/mp3"), (QList<QByteArray>{"a.mp3", "b.mp3"}));
    for (QWidget* control : disabled) EXPECT_TRUE(control->isEnabled()) << "enabled again after the copy";
    ExpectIdle();
}

// A copy onto a slow stick, with a way to answer the stop question and note every message.
class SlowCopy : public CopyWindow {
  protected:
    void SetUp() override {
        CopyWindow::SetUp();
        stick = std::make_unique<SlowStick>(4'000'000);
        if (!FuseAvailable()) GTEST_SKIP() << "FUSE is not available";
        ASSERT_TRUE(stick->Mounted()) << stick->Error().toStdString();
        blocks.push_back(fake.AddDrive({.name = QStringLiteral("sdb"), .mountPoint = stick->Path()}));
    }
    void TearDown() override {
        CopyWindow::TearDown();
        stick.reset();
    }
    void Ready(int files, int bytes) {
        for (int i = 0; i < files; ++i)
            Source("song" + QByteArray::number(i) + ".mp3", QByteArray(bytes, char('a' + i)));
        ForgetLastChoices();  // each case is a new start, not the last case's window restored
        OpenWindow();
        SearchAndTickAll();
        TickStick(stick->Path());
    }
    // Runs action (which starts the copy and waits for its end); answers the stop question
    // with 是 once the bar has moved, and closes every other message with its first button.
    QStringList RunAnswering(const std::function<void()>& action) {
        QStringList texts;
        RespondToModals(action, [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            texts.append(box->text());
            if (box->text() == QStringLiteral("确定要停止复制吗？")) {
                EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("否(&N)"));
                EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
                box->button(QMessageBox::Yes)->click();
            } else {
                box->buttons().first()->click();
            }
        });
        return texts;
    }
    // Waits until the bar has moved off its idle width.
    void WaitForBar() {
        QElapsedTimer waited;
        waited.start();
        while (ShownBarWidth(ui->progressStrip) <= 1 && waited.elapsed() < 20000) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    // Every file on the stick is whole, and no temporary is left.
    void ExpectNothingHalfWritten() {
        for (const QByteArray& name : EntryNames(stick->BackingPath() + "/mp3"))
            EXPECT_EQ(ReadBytes(stick->BackingPath() + "/mp3/" + name), ReadBytes(InProgram("来源/" + name)));
        for (const QByteArray& name : EntryNames(stick->BackingPath()))
            EXPECT_FALSE(name.startsWith(".tarn-")) << name.constData();
        for (const QByteArray& name : EntryNames(stick->BackingPath() + "/mp3"))
            EXPECT_FALSE(name.startsWith(".tarn-")) << name.constData();
    }

    std::unique_ptr<SlowStick> stick;
};

// The window takes a click at once while a long file is written, and the bar moves within it.
TEST_F(SlowCopy, ClickIsHandledAtOnceAndTheBarMovesWithinAFile) {
    Ready(1, 12 << 20);  // about 3 s at 4 MB/s
    BarLog barLog(*ui);
    qint64 clickMs = -1;
    const QStringList texts = RunAnswering([&] {
        ui->copyButton->click();
        WaitForBar();
        QCheckBox* box = ui->extensionBoxes[0];
        const bool before = box->isChecked();
        const QPoint centre = box->rect().center();
        QElapsedTimer clock;
        clock.start();
        QMouseEvent press(QEvent::MouseButtonPress, centre, box->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, box->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::postEvent(box, press.clone());
        QCoreApplication::postEvent(box, release.clone());
        while (box->isChecked() == before && clock.elapsed() < 5000) QCoreApplication::processEvents();
        clickMs = clock.elapsed();
        WaitForCopyEnd();
    });
    EXPECT_EQ(texts, QStringList{kAllCopied});
    EXPECT_GE(clickMs, 0);
    EXPECT_LT(clickMs, 100) << "the click was handled while the file was being written";
    const std::vector<int> bar = barLog.Seen();
    std::set<int> moving(bar.begin(), bar.end());
    moving.erase(1);
    moving.erase(kFullWidth);
    EXPECT_GE(moving.size(), 3u) << "the bar moved several times within the one file";
    ExpectNothingHalfWritten();
}

// Esc is pressed as a user presses it, through Qt's shortcut map, after one search or several:
// each search leaves the window's keys as they were.
TEST_F(SlowCopy, StopByButtonEscOrCloseLeavesNothingHalfWritten) {
    struct Case {
        const char* how;
        int searches;
    };
    for (const Case c : {Case{"button", 1}, Case{"Esc", 1}, Case{"Esc", 3}, Case{"close", 1}}) {
        const QByteArray how(c.how);
        SCOPED_TRACE(testing::Message() << c.how << " after " << c.searches << " searches");
        Ready(3, 6 << 20);
        for (int i = 1; i < c.searches; ++i) {
            ASSERT_EQ(ExpectMessage([&] { ui->searchButton->click(); }), QStringList());
            WaitForSearchEnd(ui->searchButton);
            ui->selectAllButton->click();
        }
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        const QStringList texts = RunAnswering([&] {
            ui->copyButton->click();
            WaitForBar();
            if (how == "button") {
                ui->copyButton->click();
            } else if (how == "Esc") {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : window.get(), Qt::Key_Escape);
            } else {
                window->close();
            }
            WaitForCopyEnd();
        });
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(texts[0], QStringLiteral("确定要停止复制吗？"));
        const int copied = EntryNames(stick->BackingPath() + "/mp3").size();
        EXPECT_LT(copied, 3) << "stopped before the last file";
        EXPECT_EQ(texts[1], QStringLiteral("复制已停止，已复制%1个文件。").arg(copied));
        ExpectNothingHalfWritten();
        EXPECT_EQ(window->isVisible(), how != "close") << "a close waits for the copy, then closes";
        if (how != "close") {
            ExpectIdle();
            EXPECT_TRUE(ui->searchButton->isEnabled());
        }
        ui.reset();
        window.reset();
        QDir(QFile::decodeName(stick->BackingPath() + "/mp3")).removeRecursively();
        QDir(QFile::decodeName(InProgram("来源"))).removeRecursively();
        root.MakeFolder("Tarn/来源");
    }
}

}  // namespace
