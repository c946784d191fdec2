#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <algorithm>

#include "support/modal.h"
#include "support/searchwait.h"
#include "support/waituntil.h"
#include "support/windowfixture.h"
#include "window/checkrowlist.h"

namespace {
QStringList Sorted(QStringList texts) {
    texts.sort();
    return texts;
}

QStringList Texts(const CheckRowList* list) { return RowTexts(list); }

// The drive roots ("D:\") a list of drive rows names. The free space of the temporary folders
// behind the stand-in drives changes while other programs run, so only the shape of the rest is
// checked here; the figures themselves are tested with the row text.
QStringList DriveRoots(const CheckRowList* list) {
    static const QRegularExpression kRow(QStringLiteral("^([D-Z]:\\\\)\\((\\d+M|\\d+\\.\\d\\dG) / \\d+\\.\\d\\dG\\)$"));
    QStringList roots;
    for (const QString& text : Texts(list)) {
        const QRegularExpressionMatch match = kRow.match(text);
        roots.append(match.hasMatch() ? match.captured(1) : QStringLiteral("not a drive row: ") + text);
    }
    return roots;
}

class SourcesTest : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        root.WriteFile("Tarn/歌曲/a.mp3", "aaaaa");
        root.WriteFile("Tarn/歌曲/b.mp3", "bbbbbbb");
        root.MakeFolder("Tarn/.hidden");
        root.WriteFile("Tarn/readme.txt");
        stick = fake.AddDrive({.name = "sdb"});
        OpenWindow();
    }

    QStringList Folders() const { return Sorted({QStringLiteral("歌曲"), QStringLiteral(".hidden")}); }

    QString stick;
    const QStringList stickOnly = {QStringLiteral("D:\\")};
};
}  // namespace

TEST_F(SourcesTest, StartUpListsFoldersAsSourcesAndDrivesAsDestinations) {
    EXPECT_TRUE(ui->sourceKind[0]->isChecked());
    EXPECT_EQ(Sorted(Texts(ui->sourceList)), Folders());
    EXPECT_TRUE(ShowsSources(*ui));
    EXPECT_TRUE(ui->destinationKind[0]->isChecked());
    EXPECT_EQ(DriveRoots(ui->destinationList), stickOnly);
    EXPECT_EQ(ui->formatOrNewButton->text(), QStringLiteral("格盘(&D)"));
}

TEST_F(SourcesTest, SourceOptionsFillTheResultListAndMarkItAsSources) {
    ui->sourceKind[1]->click();
    EXPECT_TRUE(ui->sourceKind[1]->isChecked());
    EXPECT_EQ(DriveRoots(ui->sourceList), stickOnly);
    EXPECT_TRUE(ShowsSources(*ui));

    ClickRow(ui->sourceList, int(DriveRoots(ui->sourceList).indexOf(stickOnly.front())));
    ExpectMessage([&] { ui->searchButton->click(); });
    WaitForSearchEnd(ui->searchButton);
    ASSERT_FALSE(ShowsSources(*ui));
    ui->sourceKind[0]->click();
    EXPECT_EQ(Sorted(Texts(ui->sourceList)), Folders());
    EXPECT_TRUE(ShowsSources(*ui));
    EXPECT_EQ(DriveRoots(ui->destinationList), stickOnly);  // destinations untouched
}

// 网络资源 is refused, and the choice and the source list go back to what they were: the sources stay
// ticked and searchable, found files stay found files to copy.
TEST_F(SourcesTest, NetworkSourcesAreRefusedAndTheChoiceAndListGoBack) {
    for (int before : {0, 1}) {
        SCOPED_TRACE(before);
        ui->sourceKind[before]->click();
        ClickRow(ui->sourceList, 0);
        const QStringList rows = Texts(ui->sourceList);

        EXPECT_EQ(ExpectMessage([&] { ui->sourceKind[2]->click(); }),
                  QStringList{QStringLiteral("普通版不能下载网络资源！")});

        EXPECT_TRUE(ui->sourceKind[before]->isChecked());
        EXPECT_FALSE(ui->sourceKind[2]->isChecked());
        EXPECT_EQ(Texts(ui->sourceList), rows);
        EXPECT_TRUE(ui->sourceList->Rows().Ticked(0));
    }

    // The category folder ticked before 网络资源 is still what a search looks in.
    ui->sourceKind[0]->click();
    ClickRow(ui->sourceList, int(Texts(ui->sourceList).indexOf(QStringLiteral("歌曲"))));
    ExpectMessage([&] { ui->sourceKind[2]->click(); });
    EXPECT_TRUE(ExpectMessage([&] { ui->searchButton->click(); }).isEmpty());
    WaitForSearchEnd(ui->searchButton);
    ASSERT_EQ(ui->sourceList->Rows().Count(), 2);
    EXPECT_EQ(ui->statusLine->text(), QStringLiteral("共找到2个文件，总大小：     12 B   "));

    // Found files stay found files: ticked, they can be copied, not taken for sources.
    ClickRow(ui->sourceList, 1);
    const QStringList found = Texts(ui->sourceList);
    ExpectMessage([&] { ui->sourceKind[2]->click(); });
    EXPECT_TRUE(ui->sourceKind[0]->isChecked());
    EXPECT_EQ(Texts(ui->sourceList), found);
    EXPECT_TRUE(ui->sourceList->Rows().Ticked(1));
    EXPECT_FALSE(ShowsSources(*ui));
}

TEST_F(SourcesTest, NetworkMessageIsAPlainBoxWithTheProgramTitle) {
    QStringList seen;
    RespondToModals([&] { ui->sourceKind[2]->click(); },
                    [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen << box->windowTitle() << QString::number(box->buttons().size());
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        box->buttons().first()->click();
    });
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Tarn"), QStringLiteral("1")}));
}

TEST_F(SourcesTest, DestinationOptionsFillTheirListAndNameTheCommand) {
    ui->destinationKind[1]->click();
    EXPECT_EQ(Sorted(Texts(ui->destinationList)), Folders());
    EXPECT_EQ(ui->formatOrNewButton->text(), QStringLiteral("新建(&N)"));

    ui->destinationKind[0]->click();
    EXPECT_EQ(DriveRoots(ui->destinationList), stickOnly);
    EXPECT_EQ(ui->formatOrNewButton->text(), QStringLiteral("格盘(&D)"));
    EXPECT_EQ(Sorted(Texts(ui->sourceList)), Folders());  // sources untouched
}

// The drive rows follow the sticks without a click, a moment after UDisks2 tells of them.
TEST_F(SourcesTest, AStickPluggedInLaterAppearsWithoutAClick) {
    const auto expectRoots = [](const CheckRowList* list, const QStringList& roots) {
        WaitUntil([&] { return DriveRoots(list) == roots; });
        EXPECT_EQ(DriveRoots(list), roots);
    };
    const QString later = fake.AddDrive({.name = "sdc"});
    root.MakeFolder("Tarn/新的");
    expectRoots(ui->destinationList, {QStringLiteral("D:\\"), QStringLiteral("E:\\")});

    ui->destinationKind[0]->click();
    expectRoots(ui->destinationList, {QStringLiteral("D:\\"), QStringLiteral("E:\\")});
    ui->sourceKind[1]->click();
    expectRoots(ui->sourceList, {QStringLiteral("D:\\"), QStringLiteral("E:\\")});

    fake.RemoveDrive(stick);
    ui->sourceKind[1]->click();
    expectRoots(ui->sourceList, {QStringLiteral("E:\\")});
    ui->destinationKind[1]->click();
    EXPECT_TRUE(Texts(ui->destinationList).contains(QStringLiteral("新的")));
}
