// The checks before a copy writes anything: what it refuses until files and a destination are
// ticked, a ticked stick gone since, the window free while UDisks2 is asked, and the question when
// a stick is short of space.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "support/copywindow.h"
#include "support/filefixtures.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/searchwait.h"

namespace {

TEST_F(CopyWindow, RefusesInOrderUntilFilesAndADestinationAreTicked) {
    Source("a.mp3", "a");
    OpenWindow();
    EXPECT_EQ(Copy().texts, QStringList{QStringLiteral("请搜索要复制的来源！")});

    ClickRow(ui->sourceList, RowStartingWith(ui->sourceList, QStringLiteral("来源")));
    ui->searchButton->click();
    WaitForSearchEnd(ui->searchButton);
    ui->destinationKind[1]->click();
    ui->searchButton->setFocus();
    EXPECT_EQ(Copy().texts, QStringList{QStringLiteral("请选择要复制的文件！")});
    EXPECT_EQ(window->focusWidget(), ui->sourceList);

    ClickRow(ui->sourceList, 0);
    ui->searchButton->setFocus();
    EXPECT_EQ(Copy().texts, QStringList{QStringLiteral("请选择复制到的路径！")});
    EXPECT_EQ(window->focusWidget(), ui->destinationList);

    // Sources shown again over the results: the copy refuses before looking at ticks.
    TickFolder("流行金曲");
    ui->sourceKind[0]->click();
    EXPECT_EQ(Copy().texts, QStringList{QStringLiteral("请搜索要复制的来源！")});

    EXPECT_TRUE(EntryNames(Folder("流行金曲")).isEmpty());
    ExpectIdle();
}

// A ticked stick pulled out before the click: the copy names it and starts on no drive at all, so
// the user can choose again knowing what each stick got.
TEST_F(CopyWindow, DriveGoneBeforeTheCopyIsNamedAndNothingIsWritten) {
    const auto [d, e] = TwoSticksReady();
    fake.RemoveDrive(blocks[1]);

    EXPECT_EQ(Copy().texts, QStringList{QStringLiteral("驱动器E:已拔出或已更换，请重新选择。")});
    EXPECT_TRUE(EntryNames(d).isEmpty());
    EXPECT_TRUE(EntryNames(e).isEmpty()) << "nothing goes into a folder that is no longer the drive";
    EXPECT_EQ(RowTexts(ui->destinationList).size(), 1) << "the drives there now";
    ExpectIdle();
}

// The checks before writing ask UDisks2 about each drive and look up each target: they run beside
// the window, which meanwhile shows what it is doing, takes clicks at once, and can stop them.
TEST_F(CopyWindow, ChecksBeforeWritingLeaveTheWindowFree) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped while checking" : "left to run");
        TearDown();
        SetUp();
        const auto [d, e] = TwoSticksReady();
        fake.PauseService();  // answers come only once it resumes
        qint64 clickMs = -1;
        QString copText, status;
        bool tickTaken = false;
        QStringList texts;
        RespondToModals(
            [&] {
            QElapsedTimer clock;
            clock.start();
            ui->copyButton->click();
            clickMs = clock.elapsed();
            copText = ui->copyButton->text();
            status = ui->statusLine->text();
            const bool before = ui->extensionBoxes[0]->isChecked();
            ui->extensionBoxes[0]->click();
            tickTaken = ui->extensionBoxes[0]->isChecked() != before;
            // Tied to the window: a copy stopped sooner ends the test before it fires.
            QTimer::singleShot(300, window.get(), [this] { fake.ResumeService(); });
            if (stop) ui->copyButton->click();
            WaitForCopyEnd();
            },
            [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            texts << box->text();
            box->button(box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok)->click();
        });
        EXPECT_GE(clickMs, 0);
        EXPECT_LT(clickMs, 100) << "the click handler does not wait for the service";
        EXPECT_EQ(copText, QStringLiteral("停止(&T)"));
        EXPECT_EQ(status, QStringLiteral("正在检查复制目标…"));
        EXPECT_TRUE(tickTaken);
        const QList<QByteArray> written = stop ? QList<QByteArray>{} : QList<QByteArray>{"a.mp3", "b.mp3"};
        if (stop)
            EXPECT_EQ(texts, (QStringList{QStringLiteral("确定要停止复制吗？"),
                                          QStringLiteral("复制已停止，已复制0个文件。")}));
        else
            EXPECT_EQ(texts, QStringList{kAllCopied});
        for (const QByteArray& stick : {d, e}) EXPECT_EQ(EntryNames(stick + "/mp3"), written);
        ExpectIdle();
    }
}

// A stick short of space and one with room: the question names the short one and offers three
// answers. Skipping it fills the other; cancelling (the default, and Esc) writes nothing.
TEST_F(CopyWindow, SpaceQuestionSkipsTheShortStickOrWritesNothing) {
    struct Case {
        const char* answer;  // nullptr: Esc
        bool roomyWritten;
    } const cases[] = {{"跳过这些驱动器(&S)", true}, {"取消(&N)", false}, {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "Esc");
        TearDown();
        SetUp();
        const QByteArray d = AddStick("sdb");
        const QByteArray e = AddStick("sdc");
        TmpfsMount small(d, "size=1m");
        if (!small.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
        Source("big.mp3", QByteArray(1536 << 10, 'b'));
        OpenWindow();
        SearchAndTickAll();
        TickStick(d);
        TickStick(e);
        QStringList texts;
        QString defaultButton;
        CopyAnswering(*ui, [&](QMessageBox* box) {
            texts << box->text();
            if (texts.size() > 1) return box->buttons().first()->click();
            defaultButton = box->defaultButton()->text();
            if (c.answer)
                ClickButton(box, QString::fromUtf8(c.answer));
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("以下驱动器空间不足：\nD: 需要"))) << texts[0].toStdString();
        EXPECT_EQ(defaultButton, QStringLiteral("取消(&N)"));
        EXPECT_EQ(texts.size(), c.roomyWritten ? 2 : 1) << texts.join('|').toStdString();
        if (c.roomyWritten) {
            EXPECT_EQ(texts[1], kAllCopied);
        }
        EXPECT_EQ(EntryNames(d + "/mp3"), QList<QByteArray>{}) << "the short stick gets nothing";
        EXPECT_EQ(EntryNames(e + "/mp3"), c.roomyWritten ? QList<QByteArray>{"big.mp3"} : QList<QByteArray>{});
        ExpectIdle();
    }
}

}  // namespace
