// Every extension the user keeps in Tarn.ini has a box that can be seen and reached, by mouse
// and by keyboard, however many there are; the extension frame's menu adds one to the list or
// removes one, and Tarn.ini keeps its encoding and line ends.
// With TARN_SCREENSHOTS set to a folder, the window with 24 extensions is saved there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "support/filefixtures.h"
#include "support/menus.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/searchwait.h"
#include "support/windowfixture.h"
#include "text/codepage.h"
#include "window/checkrowlist.h"

namespace {
const QStringList kTwentyFour = {"mp4", "3gp", "avi",  "wma",  "wmv",  "wav", "mid",  "ra",
                                 "rm",  "ram", "rmvb", "mgp",  "mpeg", "mpe", "mov",  "flac",
                                 "m4a", "aac", "ogg",  "opus", "ape",  "mkv", "webm", "dsf"};

QByteArray ListValue(const QStringList& extensions) { return '.' + extensions.join('.').toUtf8(); }

// Whether the whole box shows: nothing of it hidden by the scrolled area's edge or the frame's.
bool WhollyShown(QCheckBox* box, QGroupBox* frame) {
    if (box->visibleRegion().boundingRect() != box->rect()) return false;
    const QRect inFrame(box->mapTo(frame, QPoint(0, 0)), box->size());
    return frame->rect().contains(inFrame);
}

class Extensions : public WindowFixture {
  protected:
    // The boxes as they are now: the menu adds and takes away boxes.
    QStringList Captions() {
        ui = std::make_unique<WindowControls>(window.get());
        QStringList captions;
        for (const QCheckBox* box : ui->extensionBoxes) captions << box->text();
        return captions;
    }
    QPoint OnBox(int i) const { return ui->extensionBoxes[i]->rect().center(); }
    // Right-clicks the frame's empty room below its title, left of the first box.
    QStringList FrameMenu(int key) const { return UseMenu(ui->extensionFrame, QPoint(3, 10), key); }
    // Adds through the menu, typing typed; the messages shown.
    QStringList AddThroughMenu(const QString& typed) {
        QStringList shown;
        RespondToModals([&] { FrameMenu(Qt::Key_A); },
                        [&](QWidget* modal) {
            if (qobject_cast<QInputDialog*>(modal)) return AnswerInput(typed)(modal);
            shown << ShownModalText(modal);
        });
        return shown;
    }
    static QString ShownModalText(QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return QStringLiteral("<other>");
        const QString text = box->text();
        box->buttons().first()->click();
        return text;
    }
    QStringList Reopened() {
        ui.reset();
        window.reset();
        OpenWindow();
        return Captions();
    }
};

TEST_F(Extensions, TwentyFourAreAllReachableAndShownWhole) {
    root.WriteFile("Tarn/Tarn.ini", "[config]\n扩展名=" + ListValue(kTwentyFour) + "\n");
    root.WriteFile("Tarn/流行金曲/a.dsf", "x");
    root.WriteFile("Tarn/流行金曲/b.flac", "x");
    OpenWindow();
    ASSERT_EQ(Captions(), QStringList{"mp3"} + kTwentyFour);
    // Row by row from the keyboard: Tab from 网络资源 reaches every box in order, each in sight
    // when it has the focus, and Space ticks it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ui->sourceKind[2]->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < ui->extensionBoxes.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCheckBox* box = ui->extensionBoxes[i];
        ASSERT_EQ(QApplication::focusWidget(), box) << i;
        EXPECT_TRUE(WhollyShown(box, ui->extensionFrame)) << i;
        if (i == 24 || i == 16) QTest::keyClick(box, Qt::Key_Space);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ui->destinationKind[0]);
    const QString folder = qEnvironmentVariable("TARN_SCREENSHOTS");
    if (!folder.isEmpty()) window->grab().save(folder + QStringLiteral("/extensions.png"));

    // Rows of four, top to bottom, whatever the scroll.
    for (int i = 1; i < ui->extensionBoxes.size(); ++i) {
        const QPoint a = ui->extensionBoxes[i - 1]->pos(), b = ui->extensionBoxes[i]->pos();
        EXPECT_TRUE(i % 4 ? b.y() == a.y() && b.x() > a.x() : b.y() > a.y()) << i;
    }
    // Back to the first row from the keyboard, and mp3 unticked with the mouse.
    while (QApplication::focusWidget() != ui->extensionBoxes[0])
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(WhollyShown(ui->extensionBoxes[0], ui->extensionFrame));
    QTest::mouseClick(ui->extensionBoxes[0], Qt::LeftButton, {}, OnBox(0));
    EXPECT_FALSE(ui->extensionBoxes[0]->isChecked());
    // The last row with the mouse: the scroll bar paged down, dsf unticked and ticked again.
    auto* rows = ui->extensionFrame->findChild<QScrollArea*>();
    ASSERT_NE(rows, nullptr);
    QWidget* bar = rows->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    for (int page = 0; page < 5 && !WhollyShown(ui->extensionBoxes[24], ui->extensionFrame); ++page)
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - bar->width() - 2));
    ASSERT_TRUE(WhollyShown(ui->extensionBoxes[24], ui->extensionFrame));
    QTest::mouseClick(ui->extensionBoxes[24], Qt::LeftButton, {}, OnBox(24));
    QTest::mouseClick(ui->extensionBoxes[24], Qt::LeftButton, {}, OnBox(24));
    EXPECT_TRUE(ui->extensionBoxes[24]->isChecked());

    ClickRow(ui->sourceList, 0);
    ASSERT_EQ(ExpectMessage([&] { ui->searchButton->click(); }), QStringList());
    WaitForSearchEnd(ui->searchButton);
    EXPECT_EQ(RowTexts(ui->sourceList).size(), 2) << "dsf and flac, not mp3";
}

// Tarn.ini as Windows wrote it (code page 936, CRLF) or as Tarn writes it (UTF-8, LF): an
// extension added and removed through the menu changes 扩展名= alone, in the file's own bytes;
// the ticked boxes are kept below in the same way.
class ExtensionsInFile : public Extensions, public ::testing::WithParamInterface<bool> {
  protected:
    QByteArray Encoded(const QString& text) const {
        const QString lines = GetParam() ? QString(text).replace(u'\n', QStringLiteral("\r\n")) : text;
        return GetParam() ? EncodeCp936(lines) : lines.toUtf8();
    }
    QByteArray File() const { return ReadBytes(InProgram("Tarn.ini")); }
};

TEST_P(ExtensionsInFile, AddedAndRemovedThroughTheMenu) {
    const QString head = QStringLiteral("; 影音文件的扩展名\n[config]\n扩展名=.mp4.avi");
    const QString tail = QStringLiteral("\n校验=1\n");
    root.WriteFile("Tarn/Tarn.ini", Encoded(head + tail));
    root.WriteFile("Tarn/流行金曲/a.flac", "x");
    OpenWindow();
    ASSERT_EQ(Captions(), (QStringList{"mp3", "mp4", "avi"}));

    EXPECT_EQ(AddThroughMenu(QStringLiteral("*.FLAC")), QStringList());
    EXPECT_EQ(Captions(), (QStringList{"mp3", "mp4", "avi", "flac"}));
    EXPECT_TRUE(ui->extensionBoxes[3]->isChecked()) << "added to be searched for";
    EXPECT_EQ(File(),
              Encoded(head + QStringLiteral(".flac") + tail + QStringLiteral("[state]\n勾选扩展名=.mp3.flac\n")));
    ClickRow(ui->sourceList, 0);
    ASSERT_EQ(ExpectMessage([&] { ui->searchButton->click(); }), QStringList());
    WaitForSearchEnd(ui->searchButton);
    EXPECT_EQ(RowTexts(ui->sourceList).size(), 1) << "the new box is searched for at once";

    EXPECT_EQ(UseMenu(ui->extensionBoxes[0], OnBox(0), Qt::Key_Escape), QStringList{"添加扩展名(&A)…"}) << "mp3 stays";
    EXPECT_EQ(UseMenu(ui->extensionBoxes[3], OnBox(3), Qt::Key_R),
              (QStringList{"添加扩展名(&A)…", "移除此扩展名(&R)"}));
    EXPECT_EQ(Captions(), (QStringList{"mp3", "mp4", "avi"}));
    EXPECT_EQ(File(), Encoded(head + tail + QStringLiteral("[state]\n勾选扩展名=.mp3\n勾选目录=流行金曲\n")));
    EXPECT_EQ(Reopened(), (QStringList{"mp3", "mp4", "avi"}));
}

INSTANTIATE_TEST_SUITE_P(Encodings, ExtensionsInFile, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Cp936Crlf" : "Utf8Lf"; });

TEST_F(Extensions, WhatIsNoExtensionIsRefusedWithTheReason) {
    root.WriteFile("Tarn/Tarn.ini", "[config]\n扩展名=.avi\n");
    OpenWindow();
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"mp3", "已有扩展名mp3。"},
        {".AVI", "已有扩展名avi。"},
        {"m p3", "“m p3”不是扩展名：扩展名只能由英文字母、数字、“-”和“_”组成，最多16个字符。"},
        {"a/b", "“a/b”不是扩展名：扩展名只能由英文字母、数字、“-”和“_”组成，最多16个字符。"},
        {"*.", "请输入扩展名，如 flac。"},
        {"", nullptr},  // cancelled or emptied: nothing to say
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddThroughMenu(QString::fromUtf8(c.typed)),
                  c.shown ? QStringList{QString::fromUtf8(c.shown)} : QStringList())
            << c.typed;
        EXPECT_EQ(Captions(), (QStringList{"mp3", "avi"}));
    }
    QStringList shown;
    RespondToModals([&] { UseMenu(ui->extensionBoxes[1], OnBox(1), Qt::Key_R); },
                    [&](QWidget* modal) { shown << ShownModalText(modal); });
    EXPECT_EQ(shown, QStringList{"avi是列表中最后一个扩展名，不能移除。"});
    EXPECT_EQ(ReadBytes(InProgram("Tarn.ini")), "[config]\n扩展名=.avi\n");
}
}  // namespace
