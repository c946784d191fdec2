// The last choices kept: the ticked extensions, the source kind with its ticked category folders
// and the output kind are in Tarn.ini as soon as they change, and the next start begins there.
// What is gone by then is passed over; drives are never ticked again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

#include "support/filefixtures.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/waituntil.h"
#include "support/windowfixture.h"
#include "window/checkrowlist.h"

namespace {
class Choices : public WindowFixture {
  protected:
    void Restart() {
        ui.reset();
        window.reset();  // as a kill would leave it: nothing is written on the way out
        OpenWindow();
    }
    int RowNamed(CheckRowList* list, const QString& start) const {
        const QStringList texts = RowTexts(list);
        for (int i = 0; i < texts.size(); ++i)
            if (texts[i].startsWith(start)) return i;
        return -1;
    }
    QStringList TickedRows(CheckRowList* list) const {
        QStringList ticked;
        for (int i = 0; i < list->Rows().Count(); ++i)
            if (list->Rows().Ticked(i)) ticked << list->Rows().Text(i);
        return ticked;
    }
    QStringList TickedBoxes() const {
        QStringList ticked;
        for (QCheckBox* box : ui->extensionBoxes)
            if (box->isChecked()) ticked << box->text();
        return ticked;
    }
    QByteArray Settings() const { return ReadBytes(InProgram("Tarn.ini")); }
};

TEST_F(Choices, ComeBackAfterARestartWithoutWhatIsGone) {
    for (const char* name : {"儿歌", "老歌", "流行金曲"}) root.MakeFolder(QByteArray("Tarn/") + name);
    OpenWindow();
    QTest::mouseClick(ui->extensionBoxes[3], Qt::LeftButton);  // avi
    QTest::mouseClick(ui->extensionBoxes[0], Qt::LeftButton);  // mp3 off
    ClickRow(ui->sourceList, RowNamed(ui->sourceList, QStringLiteral("儿歌")));
    ClickRow(ui->sourceList, RowNamed(ui->sourceList, QStringLiteral("流行金曲")));
    QTest::mouseClick(ui->destinationKind[1], Qt::LeftButton);
    // Written as each changed, before any way out.
    EXPECT_TRUE(Settings().contains("[state]\n勾选扩展名=.avi\n勾选目录=儿歌/流行金曲\n输出=本地目录\n"))
        << Settings().toStdString();

    Restart();
    EXPECT_EQ(TickedBoxes(), QStringList{"avi"});
    EXPECT_TRUE(ui->sourceKind[0]->isChecked());
    EXPECT_EQ(TickedRows(ui->sourceList), (QStringList{"儿歌", "流行金曲"}));
    EXPECT_TRUE(ui->destinationKind[1]->isChecked());
    EXPECT_EQ(ui->formatOrNewButton->text(), QStringLiteral("新建(&N)"));
    EXPECT_EQ(RowTexts(ui->destinationList), (QStringList{"儿歌", "老歌", "流行金曲"}));

    // A folder deleted meanwhile is passed over; the others are ticked and searched.
    ASSERT_EQ(rmdir(InProgram("儿歌").constData()), 0);
    root.WriteFile("Tarn/流行金曲/a.avi", "x");
    Restart();
    EXPECT_EQ(TickedRows(ui->sourceList), QStringList{"流行金曲"});
    EXPECT_EQ(ExpectMessage([&] { ui->searchButton->click(); }), QStringList());
    WaitUntil([&] { return ui->searchButton->text() == QStringLiteral("搜索(&S)"); });
    EXPECT_EQ(ui->sourceList->Rows().Count(), 1);
}

// The source kind comes back; the drives, in either list, come back unticked.
TEST_F(Choices, DrivesAreNeverTickedAgain) {
    fake.AddDrive({});
    OpenWindow();
    QTest::mouseClick(ui->sourceKind[1], Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return ui->sourceList->Rows().Count() == 1; }));
    ClickRow(ui->sourceList, 0);
    ClickRow(ui->destinationList, 0);
    EXPECT_TRUE(Settings().contains("来源=移动磁盘\n")) << Settings().toStdString();

    Restart();
    EXPECT_TRUE(ui->sourceKind[1]->isChecked());
    EXPECT_TRUE(ui->destinationKind[0]->isChecked());
    ASSERT_TRUE(WaitUntil([&] { return ui->sourceList->Rows().Count() == 1; }));
    EXPECT_EQ(ui->sourceList->Rows().TickedCount(), 0);
    EXPECT_EQ(ui->destinationList->Rows().TickedCount(), 0);
    // 网络资源 is refused and not kept.
    EXPECT_EQ(ExpectMessage([&] { ui->sourceKind[2]->click(); }), QStringList{"普通版不能下载网络资源！"});
    EXPECT_TRUE(Settings().contains("来源=移动磁盘\n")) << Settings().toStdString();
}

// Kept values that make no sense now are passed over, each alone: the rest still counts.
TEST_F(Choices, ValuesNoLongerThereArePassedOver) {
    root.MakeFolder("Tarn/老歌");
    root.WriteFile("Tarn/Tarn.ini",
                   "[config]\n扩展名=.avi.wma\n[state]\n勾选扩展名=.wma.nosuch\n来源=网络资源\n勾选目录=//没有/老歌\n"
                   "输出=别处\n");
    OpenWindow();
    EXPECT_EQ(TickedBoxes(), QStringList{"wma"});
    EXPECT_TRUE(ui->sourceKind[0]->isChecked());
    EXPECT_EQ(TickedRows(ui->sourceList), QStringList{"老歌"});
    EXPECT_TRUE(ui->destinationKind[0]->isChecked());
}
}  // namespace
