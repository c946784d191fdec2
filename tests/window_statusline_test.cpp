#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>

#include "support/modal.h"
#include "support/qtprint.h"
#include "support/searchwait.h"
#include "support/windowfixture.h"

namespace {

// What resting the mouse on the status line shows: its whole text, or nothing.
QString ToolTipOf(QLabel* label) {
    QToolTip::hideText();
    const QPoint at = label->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, label->mapToGlobal(at));
    QApplication::sendEvent(label, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

class StatusLine : public WindowFixture {};

// The status line is narrow; a long text there (the target of a copy) is whole in its tooltip.
TEST_F(StatusLine, ALongTextIsShownWholeWhereTheMouseRests) {
    const QByteArray name = "一首名字很长很长很长很长很长很长很长很长的歌.mp3";
    root.WriteFile("Tarn/来源/" + name, "la la la");
    root.MakeFolder("Tarn/流行金曲");
    OpenWindow();
    EXPECT_EQ(ToolTipOf(ui->Lmsg), QString()) << "a text that fits has no tooltip";

    ClickRow(ui->List1, int(RowTexts(ui->List1).indexOf(QStringLiteral("来源"))));
    ASSERT_EQ(ExpectMessage([&] { ui->Find->click(); }), QStringList());
    WaitForSearchEnd(ui->Find);
    ui->Sel->click();
    ui->Outs[1]->click();
    ClickRow(ui->List2, int(RowTexts(ui->List2).indexOf(QStringLiteral("流行金曲"))));
    QStringList end;
    end = ExpectMessage([&] {
        ui->Cop->click();
        WaitForCopyEnd(*ui);
    });
    EXPECT_EQ(end, QStringList{QStringLiteral("复制完成！")});

    const QString target = QString::fromUtf8(InProgram("流行金曲/" + name));
    EXPECT_EQ(ui->Lmsg->text(), target) << "the last file written";
    EXPECT_EQ(ToolTipOf(ui->Lmsg), target);
}

}  // namespace
