// How a copy ends as the user meets it: the drive rows once the final message is read, the
// question when a category folder is short of space, and closing the window while a copy runs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <memory>

#include "drives/drives.h"
#include "support/filefixtures.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/searchwait.h"
#include "support/shown.h"
#include "support/slowstick.h"
#include "support/waituntil.h"
#include "support/windowfixture.h"
#include "window/checkrowlist.h"
#include "window/checkrowmodel.h"

namespace {

const QString kStopQuestion = QStringLiteral("确定要停止复制吗？");
const QString kDone = QStringLiteral("完成，可以拔出");

QAbstractButton* ButtonOf(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text) return button;
    return nullptr;
}

QStringList ButtonTexts(QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* button : box->buttons()) texts << button->text();
    texts.sort();
    return texts;
}

class CopyEnd : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        root.MakeFolder("Tarn/来源");
        root.MakeFolder("Tarn/流行金曲");
    }

    void Source(const QByteArray& name, const QByteArray& content) { root.WriteFile("Tarn/来源/" + name, content); }
    static int RowStartingWith(CheckRowList* list, const QString& start) {
        for (int i = 0; i < list->Rows().Count(); ++i)
            if (list->Rows().Text(i).startsWith(start)) return i;
        ADD_FAILURE() << "no row " << start.toStdString();
        return 0;
    }
    // Searches 来源 and ticks every file found, as a user does with the mouse.
    void SearchAndTickAll() {
        ClickRow(ui->sourceList, RowStartingWith(ui->sourceList, QStringLiteral("来源")));
        ASSERT_EQ(ExpectMessage([&] { QTest::mouseClick(ui->searchButton, Qt::LeftButton); }), QStringList());
        WaitForSearchEnd(ui->searchButton);
        QTest::mouseClick(ui->selectAllButton, Qt::LeftButton);
    }
    int StickRow(const QByteArray& mountPoint) {
        const int row = DriveRowAt(ui->destinationList, mountPoint);
        if (row >= 0) return row;
        ADD_FAILURE() << "no drive at " << mountPoint.toStdString();
        return 0;
    }
    QVariant Shown(int row, int role) const { return ui->destinationList->Rows().index(row).data(role); }
    // The tooltip that shows where the mouse rests on a row of the destination list, as the user reads it.
    QString RestOn(int row) {
        QToolTip::hideText();
        const QPoint at = ui->destinationList->visualRect(ui->destinationList->Rows().index(row)).center();
        QHelpEvent help(QEvent::ToolTip, at, ui->destinationList->viewport()->mapToGlobal(at));
        QApplication::sendEvent(ui->destinationList->viewport(), &help);
        return ShownToolTip();
    }
};

// While the final message is open the stick's row says how the copy ended; once it is closed the
// row shows the stick's free and total space again, looked at anew, and the end stays in its tooltip.
TEST_F(CopyEnd, StickRowsShowTheirSpaceAgainOnceTheFinalMessageIsClosed) {
    root.MakeFolder("stick");
    TmpfsMount small(root.Join("stick"), "size=4m");
    if (!small.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    fake.AddDrive({.name = QStringLiteral("sdb"), .mountPoint = root.Join("stick")});
    Source("song.mp3", QByteArray(2 << 20, 's'));
    OpenWindow();
    ASSERT_EQ(RowTexts(ui->destinationList), QStringList{QStringLiteral("D:\\(4M / 0.00G)")});
    SearchAndTickAll();
    ClickRow(ui->destinationList, StickRow(root.Join("stick")));

    QStringList texts;
    QString atMessage;
    RespondToModals(
        [&] {
        QTest::mouseClick(ui->copyButton, Qt::LeftButton);
        WaitForCopyEnd(*ui);
        },
        [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        texts << box->text();
        atMessage = Shown(0, CheckRowModel::kStickTextRole).toString();
        QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
    });
    ASSERT_EQ(texts, QStringList{QStringLiteral("复制完成！")});
    EXPECT_EQ(atMessage, kDone);

    EXPECT_TRUE(WaitUntil([&] {
        return RowTexts(ui->destinationList) == QStringList{QStringLiteral("D:\\(2M / 0.00G)")};
    })) << RowTexts(ui->destinationList).join('|').toStdString();
    EXPECT_FALSE(Shown(0, CheckRowModel::kStickTextRole).isValid()) << "nothing is drawn over the row's own text";
    EXPECT_FALSE(Shown(0, CheckRowModel::kStickDoneRole).isValid());
    const QString tip = RestOn(0);
    EXPECT_TRUE(tip.contains(QStringLiteral("挂载点：") + QFile::decodeName(root.Join("stick")))) << tip.toStdString();
    EXPECT_TRUE(tip.endsWith(kDone + QStringLiteral("\n已复制 1，已存在 0，失败 0，已校验 1"))) << tip.toStdString();
}

// A category folder short of space: the question speaks of the folder and offers to copy what
// fits or nothing at all; there are no drives to skip. Cancel is the default and Esc's answer.
TEST_F(CopyEnd, SpaceQuestionForAFolderOffersToCopyAnywayOrCancel) {
    struct Case {
        const char* answer;  // nullptr: Esc
        QList<QByteArray> written;
    } const cases[] = {{"仍然复制(&Y)", {"a.mp3"}}, {"取消(&N)", {}}, {nullptr, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "Esc");
        TearDown();
        SetUp();
        const QByteArray folder = InProgram("流行金曲");
        TmpfsMount small(folder, "size=1m");
        if (!small.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
        // On 1 MiB a fits and b never does.
        Source("a.mp3", QByteArray(300 << 10, 'a'));
        Source("b.mp3", QByteArray(1536 << 10, 'b'));
        OpenWindow();
        SearchAndTickAll();
        QTest::mouseClick(ui->destinationKind[1], Qt::LeftButton);
        ClickRow(ui->destinationList, RowStartingWith(ui->destinationList, QStringLiteral("流行金曲")));

        QStringList texts, buttons;
        QString defaultButton;
        RespondToModals(
            [&] {
            QTest::mouseClick(ui->copyButton, Qt::LeftButton);
            WaitForCopyEnd(*ui);
            },
            [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            texts << box->text();
            if (texts.size() > 1) return QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
            buttons = ButtonTexts(box);
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            QAbstractButton* answer = c.answer ? ButtonOf(box, QString::fromUtf8(c.answer)) : nullptr;
            if (answer)
                QTest::mouseClick(answer, Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts[0],
                  QStringLiteral("目标文件夹所在的磁盘空间不足：\n%1 需要 0.01 G，可用 0.00 G\n是否仍然复制？")
                      .arg(QFile::decodeName(folder)));
        EXPECT_FALSE(texts[0].contains(QStringLiteral("驱动器")));
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("仍然复制(&Y)"), QStringLiteral("取消(&N)")}));
        EXPECT_EQ(defaultButton, QStringLiteral("取消(&N)"));
        EXPECT_EQ(texts.size(), c.written.isEmpty() ? 1 : 2) << texts.join('|').toStdString();
        EXPECT_EQ(EntryNames(folder), c.written);
        EXPECT_TRUE(ui->sourceList->isEnabled());
    }
}

// Closing the window while a copy onto a slow stick runs.
class CloseDuringCopy : public CopyEnd {
  protected:
    void SetUp() override {
        CopyEnd::SetUp();
        stick = std::make_unique<SlowStick>(2'000'000);
        REQUIRE_MOUNTED(*stick);
        fake.AddDrive({.name = QStringLiteral("sdb"), .mountPoint = stick->Path()});
        for (int i = 0; i < 4; ++i) Source("song" + QByteArray::number(i) + ".mp3", QByteArray(1 << 20, char('a' + i)));
        OpenWindow();
        SearchAndTickAll();
        ClickRow(ui->destinationList, StickRow(stick->Path()));
    }
    void TearDown() override {
        if (stick) stick->Thaw();
        CopyEnd::TearDown();
        stick.reset();
    }
    // Whether the copy onto the stick is writing (its row shows how far it has come), or has ended.
    bool StickShows(const std::function<bool(const QString&)>& what) {
        return what(Shown(StickRow(stick->Path()), CheckRowModel::kStickTextRole).toString());
    }

    std::unique_ptr<SlowStick> stick;
};

// 否 keeps the window and everything in it, even when the copy ended while the question was
// open: the final message shows, and closing it leaves Tarn running.
TEST_F(CloseDuringCopy, NoKeepsTheWindowWhenTheCopyEndedBehindTheQuestion) {
    QStringList texts;
    bool endedBehind = false;
    RespondToModals(
        [&] {
        QTest::mouseClick(ui->copyButton, Qt::LeftButton);
        const QRegularExpression writing(QStringLiteral("^\\d+%"));
        ASSERT_TRUE(WaitUntil([&] { return StickShows([&](const QString& s) { return writing.match(s).hasMatch(); }); },
                              30000));
        stick->Freeze();  // the copy cannot end before the close is asked
        window->close();
        WaitForCopyEnd(*ui);
        },
        [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        texts << box->text();
        if (box->text() != kStopQuestion) return QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        stick->Thaw();
        endedBehind = WaitUntil([&] { return StickShows([](const QString& s) { return s == kDone; }); }, 30000);
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    });
    EXPECT_TRUE(endedBehind) << "the copy ended while the question was open";
    EXPECT_EQ(texts, (QStringList{kStopQuestion, QStringLiteral("复制完成！")}));
    EXPECT_TRUE(window->isVisible()) << "否 cancels the close";
    EXPECT_EQ(ui->sourceList->Rows().Count(), 4);
    EXPECT_EQ(ui->sourceList->Rows().TickedCount(), 4);
    EXPECT_EQ(EntryNames(stick->BackingPath() + "/mp3"),
              (QList<QByteArray>{"song0.mp3", "song1.mp3", "song2.mp3", "song3.mp3"}));
}

// Once every file is written there is nothing to stop: a close while the final message is open
// asks nothing, and the window closes when the message is closed.
TEST_F(CloseDuringCopy, CloseOnceTheCopyHasEndedAsksNothing) {
    QStringList texts;
    RespondToModals(
        [&] {
        QTest::mouseClick(ui->copyButton, Qt::LeftButton);
        WaitForCopyEnd(*ui);
        },
        [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        texts << box->text();
        if (box->text() == kStopQuestion) return QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        // Closed as the desktop closes it, the message still open; then the message is closed.
        QTimer::singleShot(0, window.get(), [this, message = QPointer<QMessageBox>(box)] {
            window->close();
            if (message) QTest::mouseClick(message->buttons().first(), Qt::LeftButton);
        });
    });
    EXPECT_EQ(texts, QStringList{QStringLiteral("复制完成！")});
    EXPECT_FALSE(window->isVisible()) << "closed once the final message was";
}

}  // namespace
