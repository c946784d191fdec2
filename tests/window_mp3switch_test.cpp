// The MP3 switch is found in the destination list's menu, on a drive row or on the list's empty
// room, is turned on and off with its accelerator key, is kept in Tarn.ini, and while it is on
// the copy button's tooltip says what a copy will convert.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/filefixtures.h"
#include "support/windowfixture.h"
#include "window/checkrowlist.h"

namespace {

const QString kSwitch = QStringLiteral("复制时转换为MP3(&M)");
const QString kNote = QStringLiteral("将把 FLAC/APE/WAV/M4A/AAC/OGG/OPUS/WMA/AIFF 转换为 MP3");

struct MenuSeen {
    bool shown = false;
    bool listed = false;
    bool checked = false;
};

// Opens the list's menu as the Menu key does where no row is current (as the other window tests
// open menus: the offscreen platform makes no menu event of a key), reads the switch's entry and
// presses key in the menu.
MenuSeen UseListMenu(CheckRowList* list, Qt::Key key) {
    MenuSeen seen;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || seen.shown) return;
        seen.shown = true;
        for (const QAction* action : menu->actions()) {
            if (action->text() != kSwitch) continue;
            seen.listed = true;
            seen.checked = action->isCheckable() && action->isChecked();
        }
        QTest::keyClick(menu, key);
    });
    poll.start();
    list->setFocus();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(4, 4), list->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(list, &event);
    poll.stop();
    return seen;
}

class Mp3SwitchTest : public WindowFixture {
  protected:
    QByteArray Settings() const { return ReadBytes(InProgram("Tarn.ini")); }
};

}  // namespace

TEST_F(Mp3SwitchTest, TheSwitchIsTurnedOnAndOffByItsKeyAndKeptInTarnIni) {
    OpenWindow();
    EXPECT_TRUE(ui->copyButton->toolTip().isEmpty());

    const MenuSeen off = UseListMenu(ui->destinationList, Qt::Key_M);
    ASSERT_TRUE(off.shown);
    ASSERT_TRUE(off.listed) << "the switch is in the destination list's menu";
    EXPECT_FALSE(off.checked);
    EXPECT_TRUE(Settings().contains("转换为MP3=1\n"));
    EXPECT_EQ(ui->copyButton->toolTip(), kNote);

    const MenuSeen on = UseListMenu(ui->destinationList, Qt::Key_M);
    EXPECT_TRUE(on.checked);
    EXPECT_TRUE(Settings().contains("转换为MP3=0\n"));
    EXPECT_TRUE(ui->copyButton->toolTip().isEmpty());

    // Escape leaves it as it is.
    EXPECT_FALSE(UseListMenu(ui->destinationList, Qt::Key_Escape).checked);
    EXPECT_TRUE(Settings().contains("转换为MP3=0\n"));
}

TEST_F(Mp3SwitchTest, AWindowOpensWithTheSwitchAsTarnIniKeepsIt) {
    root.WriteFile("Tarn/Tarn.ini", "[config]\n转换为MP3=1\n");
    OpenWindow();
    EXPECT_EQ(ui->copyButton->toolTip(), kNote);
    EXPECT_TRUE(UseListMenu(ui->destinationList, Qt::Key_Escape).checked);
}
