#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "platform/programfolder.h"
#include "support/faccontrols.h"
#include "support/modal.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "window/checkrowlist.h"
#include "window/fac.h"
#include "window/progressbar.h"

namespace {
const char* const kDefaultList = ".mp4.3gp.avi.wma.wmv.wav.mid.ra.rm.ram.rmvb.mgp.mpeg.mpe.mov";

class StartUp : public ::testing::Test {
  protected:
    void SetUp() override { SetProgramFolder(folder.Path()); }
    void TearDown() override { SetProgramFolder({}); }

    std::unique_ptr<Fac> Open() { return std::make_unique<Fac>(); }
    void StoreList(const QByteArray& list) { folder.WriteFile("Tarn.ini", "[config]\n扩展名=" + list + "\n"); }
    static QStringList Captions(const Fac& fac) {
        QStringList captions;
        for (const QCheckBox* box : fac.So) captions << box->text();
        return captions;
    }
    static void Click(QCheckBox* box) { box->click(); }

    TempFolder folder;
};

TEST_F(StartUp, FreshFolderGetsTheDefaultListInRowsOfFour) {
    auto fac = Open();
    EXPECT_TRUE(ReadBytes(folder.Join("Tarn.ini")).contains(QByteArray("扩展名=") + kDefaultList));

    const QStringList expected = {"mp3", "mp4", "3gp", "avi",  "wma", "wmv",  "wav", "mid",
                                  "ra",  "rm",  "ram", "rmvb", "mgp", "mpeg", "mpe", "mov"};
    ASSERT_EQ(Captions(*fac), expected);
    for (int i = 0; i < fac->So.size(); ++i) {
        const QCheckBox* box = fac->So[i];
        EXPECT_EQ(box->parentWidget(), fac->Frame2);
        // 840 twips (56 px) apart in a row, 360 twips (24 px) between rows, from So(0) at 120, 240.
        EXPECT_EQ(box->geometry(), QRect(8 + (i % 4) * 56, 16 + (i / 4) * 24, 49, 17)) << i;
        EXPECT_FALSE(box->isHidden()) << i;
        EXPECT_EQ(box->font().family(), fac->So[0]->font().family());
        EXPECT_EQ(box->isChecked(), i == 0) << i;
    }
    EXPECT_EQ(fac->ExtFilter, QStringLiteral(".mp3&"));
}

TEST_F(StartUp, SelectsSourcesAndDestinationsOfTheFirstKind) {
    auto fac = Open();
    EXPECT_TRUE(fac->fm[0]->isChecked());
    EXPECT_TRUE(fac->Outs[0]->isChecked());
    EXPECT_TRUE(fac->ListShowsSources);
    EXPECT_EQ(fac->Cmd->text(), QStringLiteral("格盘(&D)"));
}

TEST_F(StartUp, StoredListIsUsedAsStored) {
    StoreList(".mp3..flac");
    auto fac = Open();
    EXPECT_EQ(Captions(*fac), (QStringList{"mp3", "mp3", "", "flac"}));
    EXPECT_TRUE(ReadBytes(folder.Join("Tarn.ini")).contains("扩展名=.mp3..flac\n"));

    // Either "mp3" box adds ".mp3&"; the empty caption adds ".&".
    Click(fac->So[0]);
    EXPECT_EQ(fac->ExtFilter, QString());
    Click(fac->So[1]);
    EXPECT_EQ(fac->ExtFilter, QStringLiteral(".mp3&"));
    Click(fac->So[2]);
    EXPECT_EQ(fac->ExtFilter, QStringLiteral(".mp3&.&"));
}

TEST_F(StartUp, TextBeforeTheFirstDotIsNotAnExtension) {
    StoreList("wav.ogg");
    auto fac = Open();
    EXPECT_EQ(Captions(*fac), (QStringList{"mp3", "ogg"}));
}

TEST_F(StartUp, LongListsGoOnBelowTheFrame) {
    QByteArray list;
    for (int i = 0; i < 20; ++i) list += ".e" + QByteArray::number(i);
    StoreList(list);
    auto fac = Open();
    ASSERT_EQ(fac->So.size(), 21);
    EXPECT_EQ(fac->So[20]->geometry().top(), 16 + 5 * 24);
    EXPECT_GT(fac->So[20]->geometry().top(), fac->Frame2->height());
}

TEST_F(StartUp, EmptyStoredValueIsReplacedByTheDefault) {
    StoreList("");
    auto fac = Open();
    EXPECT_EQ(fac->So.size(), 16);
    EXPECT_TRUE(ReadBytes(folder.Join("Tarn.ini")).contains(QByteArray("扩展名=") + kDefaultList));
}

TEST_F(StartUp, TickingKeepsTheFilterInBoxOrder) {
    auto fac = Open();
    Click(fac->So[3]);  // avi
    EXPECT_EQ(fac->ExtFilter, QStringLiteral(".mp3&.avi&"));
    Click(fac->So[0]);  // mp3 off
    EXPECT_EQ(fac->ExtFilter, QStringLiteral(".avi&"));
    Click(fac->So[3]);
    EXPECT_EQ(fac->ExtFilter, QString());
}

TEST_F(StartUp, ReadOnlyProgramFolderStillStartsWithTheDefaultList) {
    const QByteArray readOnly = folder.Join("ro");
    folder.MakeFolder("ro");
    if (mount("tmpfs", readOnly.constData(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a read-only folder here";
    SetProgramFolder(readOnly);
    auto fac = Open();
    EXPECT_EQ(fac->So.size(), 16);
    EXPECT_EQ(fac->ExtFilter, QStringLiteral(".mp3&"));
    fac.reset();
    umount(readOnly.constData());
}

TEST(Window, ControlsStandWhereTheLayoutPutsThem) {
    TempFolder folder;
    SetProgramFolder(folder.Path());
    Fac fac;
    SetProgramFolder({});
    EXPECT_EQ(fac.size(), QSize(689, 458));
    EXPECT_EQ(fac.minimumSize(), fac.maximumSize());
    EXPECT_FALSE(fac.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(fac.windowTitle(), QStringLiteral("Tarn"));

    struct Placed {
        QWidget* widget;
        QRect twips;
        const char* caption;
    };
    const Placed placed[] = {
        {fac.Frame1, {120, 120, 3495, 855}, "选择来源"},   {fac.fm[0], {120, 360, 1095, 255}, "本地目录"},
        {fac.fm[1], {1200, 360, 1095, 255}, "移动磁盘"},   {fac.fm[2], {2280, 360, 1095, 255}, "网络资源"},
        {fac.Frame2, {120, 1080, 3495, 1755}, "搜索条件"}, {fac.Frame3, {120, 2880, 2535, 2295}, "输出选择"},
        {fac.Outs[0], {120, 240, 1095, 255}, "移动磁盘"},  {fac.Outs[1], {1320, 240, 1095, 255}, "本地目录"},
        {fac.List2, {120, 480, 2295, 1740}, nullptr},      {fac.Find, {2760, 2880, 855, 375}, "搜索(&S)"},
        {fac.Sel, {2760, 3360, 855, 375}, "全选(&A)"},     {fac.Cop, {2760, 3840, 855, 375}, "复制(&C)"},
        {fac.Copen, {2760, 4320, 855, 375}, "打开(&O)"},   {fac.Cmd, {2760, 4800, 855, 375}, "格盘(&D)"},
        {fac.Label1, {120, 5280, 3495, 975}, nullptr},     {fac.Lmsg, {120, 6360, 3495, 255}, nullptr},
        {fac.Picture1, {120, 6600, 10095, 255}, nullptr},  {fac.List1, {3720, 0, 6495, 6570}, nullptr},
    };
    for (const Placed& p : placed) {
        const QRect px(p.twips.x() / 15, p.twips.y() / 15, p.twips.width() / 15, p.twips.height() / 15);
        EXPECT_EQ(p.widget->geometry(), px) << p.twips.x() << "," << p.twips.y();
        if (!p.caption) continue;
        QString text;
        if (auto* group = qobject_cast<QGroupBox*>(p.widget)) text = group->title();
        if (auto* button = qobject_cast<QAbstractButton*>(p.widget)) text = button->text();
        EXPECT_EQ(text, QString::fromUtf8(p.caption));
    }
    EXPECT_TRUE(fac.Label1->text().contains(
        QStringLiteral("先选择来源文件的位置，然后右边列表中选择要搜索的磁盘或目录，设定搜索条件，点击搜索，右边列表显"
                       "示查找到的影音文件，"
                       "选中要复制的文件，并在左边列表选择要复制到的磁盘或目录，点击复制即可。")));
    EXPECT_EQ(fac.Sh1->parentWidget(), fac.Picture1);
    EXPECT_EQ(fac.Sh1->geometry(), QRect(0, 0, 1, 15));
    EXPECT_TRUE(fac.List1->font().underline());
    EXPECT_EQ(fac.Lmsg->palette().color(QPalette::WindowText), fac.palette().color(QPalette::Highlight));
}

// The next widget that Tab reaches from this one.
QWidget* NextTabStop(QWidget* from) {
    QWidget* next = from->nextInFocusChain();
    while (next != from && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    return next;
}

TEST(Window, TabOrderFollowsTheLayout) {
    TempFolder folder;
    SetProgramFolder(folder.Path());
    Fac fac;
    SetProgramFolder({});
    QList<QWidget*> expected = {fac.List1, fac.Find, fac.fm[0], fac.fm[1], fac.fm[2]};
    for (QCheckBox* box : fac.So) expected << box;
    expected += {fac.Outs[0], fac.Outs[1], fac.List2, fac.Cop, fac.Sel, fac.Copen, fac.Cmd};
    for (qsizetype i = 0; i + 1 < expected.size(); ++i) EXPECT_EQ(NextTabStop(expected[i]), expected[i + 1]) << i;
}

TEST(Window, ProgressWidthStaysInsideThePictureArea) {
    TempFolder folder;
    SetProgramFolder(folder.Path());
    Fac fac;
    SetProgramFolder({});
    fac.SetProgressTwips(10095.0 / 2);
    EXPECT_EQ(fac.Sh1->width(), 337);
    fac.SetProgressTwips(1e9);
    EXPECT_EQ(fac.Sh1->width(), fac.Picture1->width());
    fac.SetProgressTwips(15);
    EXPECT_EQ(fac.Sh1->width(), 1);
}
TEST(Window, MessagesAreModalWithTheTitleAndOneButton) {
    TempFolder folder;
    SetProgramFolder(folder.Path());
    Fac fac;
    SetProgramFolder({});
    QStringList seen;
    RespondToModals([&] { fac.ShowMessage(QStringLiteral("请选择搜索条件！")); },
                    [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isModal());
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Tarn"));
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        ASSERT_EQ(box->buttons().size(), 1);
        seen << box->text() << box->buttons().first()->text();
        box->buttons().first()->click();
    });
    EXPECT_EQ(seen, (QStringList{"请选择搜索条件！", "确定"}));
}
}  // namespace

// Tests find every control by the name the layout gives it.
TEST(WindowControls, EveryControlHasItsName) {
    TempFolder program;
    SetProgramFolder(program.Path());
    Fac fac;
    const FacControls ui(&fac);
    EXPECT_EQ(ui.fm.size(), 3);
    EXPECT_EQ(ui.Outs.size(), 2);
    EXPECT_EQ(ui.So.size(), 16);
    EXPECT_EQ(ui.So.front()->text(), QStringLiteral("mp3"));
    EXPECT_EQ(ui.Cmd->text(), QStringLiteral("格盘(&D)"));
}
