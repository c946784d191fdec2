#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>

#include "support/copywindow.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/searchwait.h"
#include "support/shown.h"
#include "support/windowfixture.h"

namespace {

// What resting the mouse on the status line shows: its whole text, or nothing.
QString ToolTipOf(QLabel* label) {
    QToolTip::hideText();
    const QPoint at = label->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, label->mapToGlobal(at));
    QApplication::sendEvent(label, &help);
    return ShownToolTip();
}

class StatusLine : public WindowFixture {};

// The status line is narrow; a long text there (the target of a copy onto a drive) is whole in
// its tooltip, exactly as it is, markup-like characters of a name included.
TEST_F(StatusLine, ALongTextIsShownWholeWhereTheMouseRests) {
    const QByteArray name = "一首名字很长很长很长很长很长很长很长很长的歌 &amp; &lt;b&gt;.mp3";
    root.WriteFile("Tarn/来源/" + name, "la la la");
    const QByteArray stick = fake.MountPoint(fake.AddDrive({}));
    OpenWindow();
    EXPECT_EQ(ToolTipOf(ui->statusLine), QString()) << "a text that fits has no tooltip";

    ClickRow(ui->sourceList, int(RowTexts(ui->sourceList).indexOf(QStringLiteral("来源"))));
    ASSERT_EQ(ExpectMessage([&] { ui->searchButton->click(); }), QStringList());
    WaitForSearchEnd(ui->searchButton);
    ui->selectAllButton->click();
    ClickRow(ui->destinationList, 0);
    QStringList end;
    end = CopyClosingEach(*ui);
    EXPECT_EQ(end, QStringList{QStringLiteral("复制完成！")});

    const QString target = QString::fromUtf8(stick + "/mp3/" + name);
    EXPECT_EQ(ui->statusLine->text(), target) << "the last file written";
    EXPECT_EQ(ToolTipOf(ui->statusLine), target);
}

}  // namespace
