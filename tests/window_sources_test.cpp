#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

#include "platform/programfolder.h"
#include "support/fakeudisks.h"
#include "support/modal.h"
#include "support/tempfolder.h"
#include "window/checkrowlist.h"
#include "window/fac.h"

namespace {
QStringList Sorted(QStringList texts) {
    texts.sort();
    return texts;
}

QStringList Texts(const CheckRowList* list) {
    QStringList texts;
    for (int i = 0; i < list->Rows().Count(); ++i) texts.append(list->Rows().Text(i));
    return texts;
}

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

class SourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake.Reset();
        program.MakeFolder("歌曲");
        program.MakeFolder(".hidden");
        program.WriteFile("readme.txt");
        SetProgramFolder(program.Path());
        stick = fake.AddDrive({.name = "sdb"});
        fac = std::make_unique<Fac>();
    }
    void TearDown() override {
        fac.reset();
        SetProgramFolder({});
    }

    QStringList Folders() const { return Sorted({QStringLiteral("歌曲"), QStringLiteral(".hidden")}); }

    FakeUdisks& fake = FakeUdisks::Instance();
    TempFolder program;
    QString stick;
    const QStringList stickOnly = {QStringLiteral("D:\\")};
    std::unique_ptr<Fac> fac;
};
}  // namespace

TEST_F(SourcesTest, StartUpListsFoldersAsSourcesAndDrivesAsDestinations) {
    EXPECT_TRUE(fac->fm[0]->isChecked());
    EXPECT_EQ(Sorted(Texts(fac->List1)), Folders());
    EXPECT_TRUE(fac->ListShowsSources);
    EXPECT_TRUE(fac->Outs[0]->isChecked());
    EXPECT_EQ(DriveRoots(fac->List2), stickOnly);
    EXPECT_EQ(fac->Cmd->text(), QStringLiteral("格盘(&D)"));
}

TEST_F(SourcesTest, SourceOptionsFillTheResultListAndMarkItAsSources) {
    fac->fm[1]->click();
    EXPECT_TRUE(fac->fm[1]->isChecked());
    EXPECT_EQ(DriveRoots(fac->List1), stickOnly);
    EXPECT_TRUE(fac->ListShowsSources);

    fac->ListShowsSources = false;  // as after a search
    fac->fm[0]->click();
    EXPECT_EQ(Sorted(Texts(fac->List1)), Folders());
    EXPECT_TRUE(fac->ListShowsSources);
    EXPECT_EQ(DriveRoots(fac->List2), stickOnly);  // destinations untouched
}

TEST_F(SourcesTest, NetworkSourcesShowTheMessageAndKeepTheRows) {
    fac->List1->Rows().Clear();
    fac->List1->Rows().AddFoundRow(program.Join("歌曲/a.mp3"), 5e6);
    fac->List1->Rows().AddFoundRow(program.Join("歌曲/b.mp3"), 7e6);
    fac->List1->ClickRow(1);
    fac->ListShowsSources = false;
    const QStringList before = Texts(fac->List1);

    const QStringList shown = ExpectMessage([&] { fac->fm[2]->click(); });

    EXPECT_EQ(shown, QStringList{QStringLiteral("普通版不能下载网络资源！")});
    EXPECT_EQ(Texts(fac->List1), before);
    EXPECT_TRUE(fac->List1->Rows().Ticked(1));
    EXPECT_TRUE(fac->ListShowsSources);
}

TEST_F(SourcesTest, NetworkMessageIsAPlainBoxWithTheProgramTitle) {
    QStringList seen;
    RespondToModals([&] { fac->fm[2]->click(); },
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
    fac->Outs[1]->click();
    EXPECT_EQ(Sorted(Texts(fac->List2)), Folders());
    EXPECT_EQ(fac->Cmd->text(), QStringLiteral("新建(&N)"));

    fac->Outs[0]->click();
    EXPECT_EQ(DriveRoots(fac->List2), stickOnly);
    EXPECT_EQ(fac->Cmd->text(), QStringLiteral("格盘(&D)"));
    EXPECT_EQ(Sorted(Texts(fac->List1)), Folders());  // sources untouched
}

TEST_F(SourcesTest, AStickPluggedInLaterAppearsAtTheNextClick) {
    const QString later = fake.AddDrive({.name = "sdc"});
    program.MakeFolder("新的");
    EXPECT_EQ(fac->List2->Rows().Count(), 1);

    fac->Outs[0]->click();
    EXPECT_EQ(DriveRoots(fac->List2), (QStringList{QStringLiteral("D:\\"), QStringLiteral("E:\\")}));
    fac->fm[1]->click();
    EXPECT_EQ(DriveRoots(fac->List1), (QStringList{QStringLiteral("D:\\"), QStringLiteral("E:\\")}));

    fake.RemoveDrive(stick);
    fac->fm[1]->click();
    EXPECT_EQ(DriveRoots(fac->List1), QStringList{QStringLiteral("E:\\")});
    fac->Outs[1]->click();
    EXPECT_TRUE(Texts(fac->List2).contains(QStringLiteral("新的")));
}
