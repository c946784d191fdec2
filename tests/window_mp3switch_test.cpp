// The MP3 switch is found in the destination list's menu, on a drive row or on the list's empty
// room, is turned on and off with its accelerator key, is kept in Tarn.ini, and while it is on
// the copy button's tooltip says what a copy will convert.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "support/filefixtures.h"
#include "support/menus.h"
#include "support/windowfixture.h"
#include "window/checkrowlist.h"

namespace {

const QString kSwitch = QStringLiteral("复制时转换为MP3(&M)");
const QString kNote = QStringLiteral("将把 FLAC/APE/WAV/M4A/AAC/OGG/OPUS/WMA/AIFF 转换为 MP3");

struct SwitchSeen {
    bool shown = false;
    bool listed = false;
    bool checked = false;
};

// A right click on the list's empty room below its rows, the switch's entry read, and key pressed.
SwitchSeen UseListMenu(CheckRowList* list, Qt::Key key) {
    const MenuSeen menu = ReadMenu(list->viewport(), QPoint(8, list->viewport()->height() - 8), key);
    return {menu.shown, menu.entries.contains(kSwitch), menu.checked.contains(kSwitch)};
}

class Mp3SwitchTest : public WindowFixture {
  protected:
    QByteArray Settings() const { return ReadBytes(InProgram("Tarn.ini")); }
};

}  // namespace

TEST_F(Mp3SwitchTest, TheSwitchIsTurnedOnAndOffByItsKeyAndKeptInTarnIni) {
    OpenWindow();
    EXPECT_TRUE(ui->copyButton->toolTip().isEmpty());

    const SwitchSeen off = UseListMenu(ui->destinationList, Qt::Key_M);
    ASSERT_TRUE(off.shown);
    ASSERT_TRUE(off.listed) << "the switch is in the destination list's menu";
    EXPECT_FALSE(off.checked);
    EXPECT_TRUE(Settings().contains("转换为MP3=1\n"));
    EXPECT_EQ(ui->copyButton->toolTip(), kNote);

    const SwitchSeen on = UseListMenu(ui->destinationList, Qt::Key_M);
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
