/*
 * Checks how the main window starts: the extension list it reads from Tarn.ini in the program
 * folder, or writes there when it is missing or empty, the grid of boxes built from that list, and
 * which files a search finds with the boxes ticked. It also checks where each control stands
 * (twips turned into pixels), the tab order, the message boxes and the progress strip's contrast.
 * The StartUp fixture points the program folder at a fresh temporary folder holding five sample
 * files, and clears it after each test. Any StoreList call must come before Open, because the
 * window reads the list when it is built.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <cstdlib>
#include <memory>

#include "settings/programfolder.h"
#include "support/filefixtures.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/searchwait.h"
#include "support/tempfolder.h"
#include "support/windowcontrols.h"
#include "window/checkrowlist.h"
#include "window/mainwindow.h"
#include "window/progressbar.h"

namespace {
// The list the tests expect written to Tarn.ini when none is stored. The captions the tests expect
// start with an extra "mp3" box ahead of these fifteen, so there are 16 boxes.
const char* const kDefaultList = ".mp4.3gp.avi.wma.wmv.wav.mid.ra.rm.ram.rmvb.mgp.mpeg.mpe.mov";

class StartUp : public ::testing::Test {
  protected:
    // The program folder is set before any window exists, since the window reads Tarn.ini from it.
    // The samples cover one extension ticked at start (mp3), two others in the default list, an
    // empty extension ("d.") and one in no list ("e.flac").
    void SetUp() override {
        SetProgramFolder(folder.Path());
        for (const char* name : {"a.mp3", "b.avi", "c.wma", "d.", "e.flac"})
            folder.WriteFile(QByteArray("样本/") + name);
    }
    // Cleared so that no later test or window picks up this test's folder.
    void TearDown() override { SetProgramFolder({}); }

    // The window goes back to the caller while ui, built from it, stays in the fixture. Tests keep
    // the window for as long as they use ui.
    std::unique_ptr<MainWindow> Open() {
        auto window = std::make_unique<MainWindow>();
        ui = std::make_unique<WindowControls>(window.get());
        return window;
    }
    // Writes the whole file with a single key; for example StoreList(".mp3..flac") leaves the line
    // "扩展名=.mp3..flac".
    void StoreList(const QByteArray& list) { folder.WriteFile("Tarn.ini", "[config]\n扩展名=" + list + "\n"); }
    QStringList Captions() const {
        QStringList captions;
        for (const QCheckBox* box : ui->extensionBoxes) captions << box->text();
        return captions;
    }
    static void Click(QCheckBox* box) { box->click(); }
    // What a search of a folder holding a.mp3, b.avi, c.wma, d. and e.flac finds with the boxes
    // ticked now: the names found, or the message of a search refused for want of a condition.
    QStringList Finds() const {
        // Local folders are chosen first, so 样本 is among the rows to tick.
        ui->sourceKind[0]->click();
        const QStringList sources = RowTexts(ui->sourceList);
        ClickRow(ui->sourceList, int(sources.indexOf(QStringLiteral("样本"))));
        // ExpectMessage returns the texts of the messages shown. A non-empty result means the
        // search was refused and no rows follow.
        const QStringList shown = ExpectMessage([&] { ui->searchButton->click(); });
        if (!shown.isEmpty()) return shown;
        WaitForSearchEnd(ui->searchButton);  // the rows are all there once the search has ended
        QStringList names;
        for (int i = 0; i < ui->sourceList->Rows().Count(); ++i)
            names << QString::fromUtf8(ShownPath(ui->sourceList, i)).section(QLatin1Char('/'), -1);
        names.sort();
        return names;
    }

    TempFolder folder;
    std::unique_ptr<WindowControls> ui;
};

TEST_F(StartUp, FreshFolderGetsTheDefaultListInRowsOfFour) {
    auto window = Open();
    window->show();
    EXPECT_TRUE(ReadBytes(folder.Join("Tarn.ini")).contains(QByteArray("扩展名=") + kDefaultList));

    const QStringList expected = {"mp3", "mp4", "3gp", "avi",  "wma", "wmv",  "wav", "mid",
                                  "ra",  "rm",  "ram", "rmvb", "mgp", "mpeg", "mpe", "mov"};
    ASSERT_EQ(Captions(), expected);
    for (int i = 0; i < ui->extensionBoxes.size(); ++i) {
        const QCheckBox* box = ui->extensionBoxes[i];
        // 840 twips (56 px) apart in a row, 360 twips (24 px) between rows, from the first box at 120, 240.
        EXPECT_TRUE(ui->extensionFrame->isAncestorOf(box));
        // Worked example: box 5 is in column 1, row 1, so x = 8 + 56 = 64 and y = 16 + 24 = 40.
        // The first box at 120, 240 twips is 8, 16 px.
        EXPECT_EQ(QRect(box->mapTo(ui->extensionFrame, QPoint(0, 0)), box->size()),
                  QRect(8 + (i % 4) * 56, 16 + (i / 4) * 24, 49, 17))
            << i;
        EXPECT_FALSE(box->isHidden()) << i;
        EXPECT_EQ(box->font().family(), ui->extensionBoxes[0]->font().family());
        // Only the first box (mp3) starts ticked, which is why a fresh search finds a.mp3 alone.
        EXPECT_EQ(box->isChecked(), i == 0) << i;
    }
    EXPECT_EQ(Finds(), QStringList{"a.mp3"});
}

TEST_F(StartUp, SelectsSourcesAndDestinationsOfTheFirstKind) {
    auto window = Open();
    EXPECT_TRUE(ui->sourceKind[0]->isChecked());
    EXPECT_TRUE(ui->destinationKind[0]->isChecked());
    EXPECT_TRUE(ShowsSources(*ui));
    EXPECT_EQ(ui->formatOrNewButton->text(), QStringLiteral("格盘(&D)"));
}

TEST_F(StartUp, StoredListIsUsedAsStored) {
    StoreList(".mp3..flac");
    auto window = Open();
    // Text after the first dot, split at each dot, gives "mp3", "" and "flac". These follow the
    // leading "mp3" box, and duplicates and empty captions are kept.
    EXPECT_EQ(Captions(), (QStringList{"mp3", "mp3", "", "flac"}));
    EXPECT_TRUE(ReadBytes(folder.Join("Tarn.ini")).contains("扩展名=.mp3..flac\n"));

    // Either "mp3" box adds ".mp3&"; the empty caption adds ".&".
    Click(ui->extensionBoxes[0]);
    EXPECT_EQ(Finds(), QStringList{"请选择搜索条件！"});
    Click(ui->extensionBoxes[1]);
    EXPECT_EQ(Finds(), QStringList{"a.mp3"});
    // The empty caption matches "d.", whose extension is empty.
    Click(ui->extensionBoxes[2]);
    EXPECT_EQ(Finds(), (QStringList{"a.mp3", "d."}));
}

TEST_F(StartUp, TextBeforeTheFirstDotIsNotAnExtension) {
    StoreList("wav.ogg");
    auto window = Open();
    // "wav", before the first dot, gives no box.
    EXPECT_EQ(Captions(), (QStringList{"mp3", "ogg"}));
}

TEST_F(StartUp, EmptyStoredValueIsReplacedByTheDefault) {
    StoreList("");
    auto window = Open();
    EXPECT_EQ(ui->extensionBoxes.size(), 16);
    // The empty stored value is also rewritten on disk with the default list.
    EXPECT_TRUE(ReadBytes(folder.Join("Tarn.ini")).contains(QByteArray("扩展名=") + kDefaultList));
}

TEST_F(StartUp, TickingKeepsTheFilterInBoxOrder) {
    auto window = Open();
    // Filters follow the ticked boxes; unticking the last ticked box brings back the refusal
    // message.
    Click(ui->extensionBoxes[3]);  // avi
    EXPECT_EQ(Finds(), (QStringList{"a.mp3", "b.avi"}));
    Click(ui->extensionBoxes[0]);  // mp3 off
    EXPECT_EQ(Finds(), QStringList{"b.avi"});
    Click(ui->extensionBoxes[3]);
    EXPECT_EQ(Finds(), QStringList{"请选择搜索条件！"});
}

TEST_F(StartUp, ReadOnlyProgramFolderStillStartsWithTheDefaultList) {
    const QByteArray readOnly = folder.Join("ro");
    folder.MakeFolder("ro");
    // Mounting needs privileges the test may lack, so the test is skipped rather than failed.
    if (mount("tmpfs", readOnly.constData(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a read-only folder here";
    SetProgramFolder(readOnly);
    auto window = Open();
    EXPECT_EQ(ui->extensionBoxes.size(), 16);
    EXPECT_EQ(ui->extensionBoxes[0]->text(), QStringLiteral("mp3"));
    EXPECT_TRUE(ui->extensionBoxes[0]->isChecked());
    // The window is released before the folder is unmounted.
    window.reset();
    umount(readOnly.constData());
}

TEST(Window, ControlsStandWhereTheLayoutPutsThem) {
    TempFolder folder;
    SetProgramFolder(folder.Path());
    MainWindow window;
    // Cleared right after construction; the window has already read its folder by then.
    SetProgramFolder({});
    const WindowControls ui(&window);
    EXPECT_EQ(window.size(), QSize(689, 458));
    // Equal minimum and maximum sizes keep the window at the one fixed size.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tarn"));

    struct Placed {
        QWidget* widget;
        QRect twips;
        const char* caption;
    };
    const Placed placed[] = {
        {ui.sourceFrame, {120, 120, 3495, 855}, "选择来源"},
        {ui.sourceKind[0], {120, 360, 1095, 255}, "本地目录"},
        {ui.sourceKind[1], {1200, 360, 1095, 255}, "移动磁盘"},
        {ui.sourceKind[2], {2280, 360, 1095, 255}, "网络资源"},
        {ui.extensionFrame, {120, 1080, 3495, 1755}, "搜索条件"},
        {ui.destinationFrame, {120, 2880, 2535, 2295}, "输出选择"},
        {ui.destinationKind[0], {120, 240, 1095, 255}, "移动磁盘"},
        {ui.destinationKind[1], {1320, 240, 1095, 255}, "本地目录"},
        {ui.destinationList, {120, 480, 2295, 1740}, nullptr},
        {ui.searchButton, {2760, 2880, 855, 375}, "搜索(&S)"},
        {ui.selectAllButton, {2760, 3360, 855, 375}, "全选(&A)"},
        {ui.copyButton, {2760, 3840, 855, 375}, "复制(&C)"},
        {ui.openButton, {2760, 4320, 855, 375}, "打开(&O)"},
        {ui.formatOrNewButton, {2760, 4800, 855, 375}, "格盘(&D)"},
        {ui.instructions, {120, 5280, 3495, 975}, nullptr},
        {ui.statusLine, {120, 6360, 3495, 255}, nullptr},
        {ui.progressStrip, {120, 6600, 10095, 255}, nullptr},
        {ui.sourceList, {3720, 0, 6495, 6570}, nullptr},
    };
    for (const Placed& p : placed) {
        // Integer division by 15 turns twips into pixels; for example the source list's 3720, 6570
        // twips become 248, 438 px. Geometry is relative to the parent, so the kind buttons are
        // placed within their frames.
        const QRect px(p.twips.x() / 15, p.twips.y() / 15, p.twips.width() / 15, p.twips.height() / 15);
        EXPECT_EQ(p.widget->geometry(), px) << p.twips.x() << "," << p.twips.y();
        if (!p.caption) continue;
        QString text;
        // A widget that is neither a group box nor a button would give an empty text and fail
        // against its caption.
        if (auto* group = qobject_cast<QGroupBox*>(p.widget)) text = group->title();
        if (auto* button = qobject_cast<QAbstractButton*>(p.widget)) text = button->text();
        EXPECT_EQ(text, QString::fromUtf8(p.caption));
    }
    EXPECT_TRUE(ui.instructions->text().contains(
        QStringLiteral("先选择来源文件的位置，然后右边列表中选择要搜索的磁盘或目录，设定搜索条件，点击搜索，右边列表显"
                       "示查找到的影音文件，"
                       "选中要复制的文件，并在左边列表选择要复制到的磁盘或目录，点击复制即可。")));
    EXPECT_EQ(ui.progressBar->parentWidget(), ui.progressStrip);
    // At rest the bar is 1 px wide, so the strip's centre shows the groove behind it.
    EXPECT_EQ(ui.progressBar->geometry(), QRect(0, 0, 1, 15));
    EXPECT_TRUE(ui.sourceList->font().underline());
    EXPECT_EQ(ui.statusLine->palette().color(QPalette::WindowText), window.palette().color(QPalette::Highlight));
}

// The next widget that Tab reaches from this one: as Qt does, hidden controls are passed over.
QWidget* NextTabStop(QWidget* from) {
    QWidget* next = from->nextInFocusChain();
    // The walk stops on reaching from again, so a chain with no other tab stop returns from
    // itself. Visibility is checked against the window, so the test works without showing it.
    while (next != from && (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisibleTo(from->window())))
        next = next->nextInFocusChain();
    return next;
}

TEST(Window, TabOrderFollowsTheLayout) {
    TempFolder folder;
    SetProgramFolder(folder.Path());
    MainWindow window;
    SetProgramFolder({});
    const WindowControls ui(&window);
    QList<QWidget*> expected = {ui.sourceList, ui.searchButton, ui.sourceKind[0], ui.sourceKind[1], ui.sourceKind[2]};
    for (QCheckBox* box : ui.extensionBoxes) expected << box;
    expected += {ui.destinationKind[0], ui.destinationKind[1], ui.destinationList,  ui.copyButton,
                 ui.selectAllButton,    ui.openButton,         ui.formatOrNewButton};
    // Each consecutive pair is checked, so the expected list fixes the whole order, from the
    // found-files list to 格盘.
    for (qsizetype i = 0; i + 1 < expected.size(); ++i) EXPECT_EQ(NextTabStop(expected[i]), expected[i + 1]) << i;
}

TEST(Window, MessagesAreModalWithTheTitleAndOneButton) {
    TempFolder folder;
    SetProgramFolder(folder.Path());
    MainWindow window;
    SetProgramFolder({});
    const WindowControls ui(&window);
    QStringList seen;
    // With no source ticked, the search click itself raises the message, so no search runs.
    RespondToModals([&] { ui.searchButton->click(); },  // no source ticked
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
    // The text shown, then the caption of the single button.
    EXPECT_EQ(seen, (QStringList{"请选择来源路径！", "确定"}));
}
TEST(Window, FocusStartsOnTheFirstControlOfTheTabOrder) {
    TempFolder folder;
    SetProgramFolder(folder.Path());
    MainWindow window;
    SetProgramFolder({});
    const WindowControls ui(&window);
    window.show();
    // Focus is assigned through events after show, so they are processed before the check.
    QApplication::processEvents();
    EXPECT_EQ(window.focusWidget(), ui.sourceList);
}
}  // namespace

// Tests find every control by the name the layout gives it.
TEST(WindowControls, EveryControlHasItsName) {
    TempFolder program;
    SetProgramFolder(program.Path());
    MainWindow window;
    const WindowControls ui(&window);
    EXPECT_EQ(ui.sourceKind.size(), 3);
    EXPECT_EQ(ui.destinationKind.size(), 2);
    // Sixteen boxes, since this fresh program folder gets the default list.
    EXPECT_EQ(ui.extensionBoxes.size(), 16);
    EXPECT_EQ(ui.extensionBoxes.front()->text(), QStringLiteral("mp3"));
    EXPECT_EQ(ui.formatOrNewButton->text(), QStringLiteral("格盘(&D)"));
}

namespace {
// The strip the progress bar runs in shows as a groove apart from the window around it, in every
// style this Qt offers and in light and dark colours alike.
TEST(Window, TheProgressStripShowsInEveryStyle) {
    // setStyle and setPalette act on the whole application, so both are saved and restored at the
    // end.
    const QString styleBefore = QApplication::style()->name();
    const QPalette paletteBefore = QApplication::palette();
    TempFolder folder;
    SetProgramFolder(folder.Path());
    for (const QString& key : QStyleFactory::keys()) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(key.toStdString() + (dark ? " dark" : " light"));
            QApplication::setStyle(QStyleFactory::create(key));
            // The dark case builds a palette from one dark grey; the light case uses the style's
            // own palette.
            QApplication::setPalette(dark ? QPalette(QColor(53, 53, 53)) : QApplication::style()->standardPalette());
            MainWindow window;
            const WindowControls ui(&window);
            const QImage shown = window.grab().toImage();
            const QRect strip = ui.progressStrip->geometry();
            // Left of the strip lies the window; inside it, right of the idle bar, the groove.
            const QColor around = shown.pixelColor(strip.left() - 4, strip.center().y());
            const QColor groove = shown.pixelColor(strip.center());
            // Lightness runs from 0 to 255; a gap of 24 is taken as a visible groove.
            EXPECT_GE(std::abs(groove.lightness() - around.lightness()), 24)
                << "groove " << groove.name().toStdString() << " on window " << around.name().toStdString();
        }
    }
    SetProgramFolder({});
    QApplication::setStyle(QStyleFactory::create(styleBefore));
    QApplication::setPalette(paletteBefore);
}
}  // namespace
