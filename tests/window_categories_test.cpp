// Music where it already is: folders taken in through the category menu or dropped from a file
// manager, searched and copied into in place, and taken off the list without touching them; the
// empty list that says what to do.
#define QTEST_QPA_MOUSE_HANDLING  // clicks go through the window, so a right click opens the menu
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "support/copywindow.h"
#include "support/filefixtures.h"
#include "support/fusemount.h"
#include "support/menus.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/searchwait.h"
#include "support/slowstick.h"
#include "support/waituntil.h"
#include "support/windowfixture.h"
#include "window/checkrowlist.h"
#include "window/language.h"

namespace {
const QString kEmptyText = QStringLiteral(
    "还没有分类目录。右击这里添加已有的音乐文件夹，或在\"输出选择\"中选\"本地目录\"，再点击\"新建\"建立一个。");
const QStringList kMenu = {QStringLiteral("打开(&O)"), QStringLiteral("添加已有文件夹(&A)…")};
const QStringList kMenuOfAdded = kMenu + QStringList{QStringLiteral("从列表中移除(&R)")};
// The destination list's menus end with the MP3 and automatic copy switches, whatever the list shows.
const QStringList kMp3 = {QStringLiteral("复制时转换为MP3(&M)"), QStringLiteral("插入U盘后自动复制(&U)")};
QStringList MenuIn(const CheckRowList* list, const QStringList& entries) {
    return list->objectName() == QLatin1String("List2") ? entries + kMp3 : entries;
}

QPoint RowCentre(CheckRowList* list, int row) { return list->visualRect(list->Rows().index(row)).center(); }
// A point of the list below its rows.
QPoint EmptyRoom(CheckRowList* list) { return QPoint(20, list->viewport()->height() - 6); }

void LeftClick(CheckRowList* list, int row) {
    list->scrollTo(list->Rows().index(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowCentre(list, row));
}

int RowOf(const CheckRowList* list, const QString& text) { return int(RowTexts(list).indexOf(text)); }

bool IsLink(const QByteArray& path) {
    struct stat info {};
    return lstat(path.constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The rows drawn highlighted: most of what is drawn of them in (a shade of) the highlight colour.
QList<int> HighlightedRows(CheckRowList* list) {
    const QImage image = list->viewport()->grab().toImage();
    const QPalette& palette = list->palette();
    const QColor highlights[] = {palette.color(QPalette::Active, QPalette::Highlight),
                                 palette.color(QPalette::Inactive, QPalette::Highlight)};
    const auto near = [&](const QColor& pixel) {
        return std::any_of(std::begin(highlights), std::end(highlights), [&](const QColor& h) {
            return std::abs(pixel.red() - h.red()) + std::abs(pixel.green() - h.green()) +
                       std::abs(pixel.blue() - h.blue()) <
                   24;
        });
    };
    QList<int> rows;
    for (int row = 0; row < list->Rows().Count(); ++row) {
        const QRect rect = list->visualRect(list->Rows().index(row)).intersected(image.rect());
        int lit = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) lit += near(image.pixelColor(x, y));
        if (rect.width() * rect.height() > 0 && lit * 3 > rect.width() * rect.height()) rows << row;
    }
    return rows;
}

// What the modal boxes of an action showed: a folder chooser is answered by pasting the folder
// into its name field and pressing Return; a message box is read and closed with its first button.
struct Answers {
    QByteArray folder;
    QStringList shown;
    void operator()(QWidget* modal) {
        if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
            shown << QStringLiteral("chooser ") + chooser->windowTitle();
            auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            // Pasted whole: typed key by key, the chooser would take each "/" as a folder to pick.
            name->setText(QFile::decodeName(folder));
            QTest::keyClick(name, Qt::Key_Return);
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << modal->metaObject()->className();
        shown << box->text();
        box->buttons().first()->click();
    }
};

class CategoriesTest : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        root.WriteFile("Music/Album/01 前奏.mp3", "first song");
        root.WriteFile("Music/Album/02.mp3", "second song");
        root.WriteFile("Tarn/老歌/03.mp3", "third song");
        album = root.Join("Music/Album");
    }

    // Takes in a folder through the menu at a point of a list; what the modal boxes showed.
    QStringList AddThroughMenu(CheckRowList* list, QPoint at, const QByteArray& folder) {
        Answers answers{folder, {}};
        QStringList entries;
        RespondToModals([&] { entries = UseMenu(list, at, Qt::Key_A); }, std::ref(answers));
        EXPECT_TRUE(entries.startsWith(kMenu.first())) << entries.join('|').toStdString();
        return answers.shown;
    }

    // The songs of the folder taken in, as they are on the disk.
    QList<QByteArray> AlbumOnDisk() const {
        QList<QByteArray> songs;
        for (const QByteArray& name : EntryNames(album)) songs << name + '=' + ReadBytes(album + '/' + name);
        return songs;
    }

    QByteArray album;
    const QList<QByteArray> untouched = {"01 前奏.mp3=first song", "02.mp3=second song"};
};

// The whole way with the menu: take the folder in, search it where it is, copy into it, take it
// off the list, and the music is where it was.
TEST_F(CategoriesTest, AFolderTakenInThroughTheMenuIsSearchedAndCopiedIntoInPlaceAndLeftWhole) {
    OpenWindow();
    EXPECT_EQ(AddThroughMenu(ui->sourceList, EmptyRoom(ui->sourceList), album), QStringList{"chooser 添加已有文件夹"});
    EXPECT_EQ(RowTexts(ui->sourceList), (QStringList{"老歌", "Album"}));
    EXPECT_TRUE(IsLink(InProgram("Album")));
    EXPECT_EQ(AlbumOnDisk(), untouched);

    LeftClick(ui->sourceList, 1);
    ui->searchButton->click();
    WaitForSearchEnd(ui->searchButton);
    ASSERT_EQ(ui->sourceList->Rows().Count(), 2);
    // Named where they are, not by the link in the program folder: a path the user knows.
    EXPECT_EQ(ShownPath(ui->sourceList, 0), album + "/01 前奏.mp3");
    EXPECT_EQ(ShownPath(ui->sourceList, 1), album + "/02.mp3");
    for (int row : {0, 1}) {
        const QString tip = ui->sourceList->Rows().index(row).data(Qt::ToolTipRole).toString();
        EXPECT_TRUE(tip.contains(QFile::decodeName(album + '/'))) << tip.toStdString();
        EXPECT_FALSE(tip.contains(QFile::decodeName(program))) << tip.toStdString();
    }

    // 03.mp3 of 老歌 copied into the folder taken in.
    ui->sourceKind[0]->click();  // the sources again, none ticked
    LeftClick(ui->sourceList, RowOf(ui->sourceList, "老歌"));
    ui->searchButton->click();
    WaitForSearchEnd(ui->searchButton);
    ASSERT_EQ(ui->sourceList->Rows().Count(), 1);
    LeftClick(ui->sourceList, 0);
    ui->destinationKind[1]->click();
    EXPECT_EQ(RowTexts(ui->destinationList), (QStringList{"老歌", "Album"}));
    LeftClick(ui->destinationList, 1);
    EXPECT_EQ(CopyClosingEach(*ui), QStringList{"复制完成！"});
    EXPECT_EQ(ReadBytes(album + "/03.mp3"), "third song");

    // Off the list from the destination list's menu: the link goes, and it says the music stays.
    Answers answers;
    QStringList entries;
    RespondToModals([&] { entries = UseMenu(ui->destinationList, RowCentre(ui->destinationList, 1), Qt::Key_R); },
                    std::ref(answers));
    EXPECT_EQ(entries, kMenuOfAdded + kMp3);
    EXPECT_EQ(
        answers.shown,
        QStringList{QStringLiteral(
                        "已从列表中移除“Album”。只去掉了列表中的这一项，文件夹 %1 和其中的音乐都还在原处，没有删除。")
                        .arg(QFile::decodeName(album))});
    EXPECT_EQ(RowTexts(ui->destinationList), QStringList{"老歌"});
    EXPECT_EQ(EntryNames(program), (QList<QByteArray>{".tarn-folders", "Tarn.ini", "老歌"}));
    EXPECT_EQ(AlbumOnDisk(), untouched + QList<QByteArray>{"03.mp3=third song"});
    EXPECT_EQ(ReadBytes(InProgram("老歌/03.mp3")), "third song");
}

// The menu is on category rows and on the room below them, in either list while it shows the
// category folders; 从列表中移除 only on a folder taken in. Found files and drives have none of it.
TEST_F(CategoriesTest, TheMenuOffersRemovingOnlyForAFolderTakenIn) {
    OpenWindow();
    ASSERT_EQ(AddThroughMenu(ui->sourceList, RowCentre(ui->sourceList, 0), album).size(), 1);
    ui->destinationKind[1]->click();
    for (CheckRowList* list : {ui->sourceList, ui->destinationList}) {
        SCOPED_TRACE(list->objectName().toStdString());
        ASSERT_EQ(RowTexts(list), (QStringList{"老歌", "Album"}));
        EXPECT_EQ(UseMenu(list, RowCentre(list, 0), Qt::Key_Escape), MenuIn(list, kMenu));
        EXPECT_EQ(UseMenu(list, RowCentre(list, 1), Qt::Key_Escape), MenuIn(list, kMenuOfAdded));
        EXPECT_EQ(UseMenu(list, EmptyRoom(list), Qt::Key_Escape), MenuIn(list, kMenu));
        EXPECT_FALSE(list->Rows().Ticked(1)) << "a right click ticks nothing";
    }

    // 打开 on a row opens that category folder; below the rows, the program folder.
    UseMenu(ui->destinationList, RowCentre(ui->destinationList, 1), Qt::Key_O);
    UseMenu(ui->sourceList, EmptyRoom(ui->sourceList), Qt::Key_O);
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].toLocalFile(), QFile::decodeName(InProgram("Album")));
    EXPECT_EQ(catcher.urls[1].toLocalFile(), QFile::decodeName(program));

    ui->destinationKind[0]->click();
    EXPECT_EQ(UseMenu(ui->destinationList, EmptyRoom(ui->destinationList), Qt::Key_Escape), kMp3)
        << "below the drives, the MP3 switch alone";
    LeftClick(ui->sourceList, 0);
    ui->searchButton->click();
    WaitForSearchEnd(ui->searchButton);
    // A found file has the found list's own menu, nothing of the categories'.
    EXPECT_EQ(UseMenu(ui->sourceList, RowCentre(ui->sourceList, 0), Qt::Key_Escape),
              (QStringList{"勾选此文件夹中的文件(&F)", "~取消勾选此文件夹中的文件(&U)"}));
}

// A name taken already is numbered; a folder listed already, or the program folder, is refused
// with the reason, and nothing new appears.
TEST_F(CategoriesTest, ANameTakenIsNumberedAndAFolderListedAlreadyIsRefused) {
    root.MakeFolder("Other/老歌");
    OpenWindow();
    ui->destinationKind[1]->click();
    EXPECT_EQ(AddThroughMenu(ui->destinationList, EmptyRoom(ui->destinationList), root.Join("Other/老歌")).size(), 1);
    EXPECT_EQ(RowTexts(ui->destinationList), (QStringList{"老歌", "老歌 (2)"}));
    EXPECT_EQ(RowTexts(ui->sourceList), (QStringList{"老歌", "老歌 (2)"}));  // both lists show the categories

    const QString path = QFile::decodeName(root.Join("Other/老歌"));
    EXPECT_EQ(AddThroughMenu(ui->destinationList, EmptyRoom(ui->destinationList), root.Join("Other/老歌")),
              (QStringList{"chooser 添加已有文件夹", QStringLiteral("“%1”已在列表中，名为“老歌 (2)”。").arg(path)}));
    EXPECT_EQ(
        AddThroughMenu(ui->destinationList, EmptyRoom(ui->destinationList), program),
        (QStringList{
            "chooser 添加已有文件夹",
            QStringLiteral("“%1”是存放分类目录的程序目录本身，不能作为分类添加。").arg(QFile::decodeName(program))}));
    EXPECT_EQ(RowTexts(ui->destinationList), (QStringList{"老歌", "老歌 (2)"}));
}

// What a file manager hands over when folders are dragged onto the list and let go there.
struct Drag {
    QList<QByteArray> paths;
    Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    Qt::DropAction proposed = Qt::MoveAction;  // as a file manager proposes with Shift held
};

// Drags onto the list and drops there, through the view's own drop handling as the desktop's
// drag manager delivers it. Returns what the file manager is told was done: "ignored" or the action.
QString DropOnto(CheckRowList* list, const Drag& drag) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QByteArray& path : drag.paths) urls << QUrl::fromLocalFile(QFile::decodeName(path));
    data.setUrls(urls);
    const QPoint at = EmptyRoom(list);
    QDragEnterEvent enter(at, drag.offered, &data, Qt::NoButton, Qt::NoModifier);
    enter.setDropAction(drag.proposed);
    QApplication::sendEvent(list->viewport(), &enter);
    if (!enter.isAccepted()) return QStringLiteral("ignored");
    QDragMoveEvent move(at, drag.offered, &data, Qt::NoButton, Qt::NoModifier);
    move.setDropAction(drag.proposed);
    QApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(at, drag.offered, &data, Qt::NoButton, Qt::NoModifier);
    drop.setDropAction(drag.proposed);
    QApplication::sendEvent(list->viewport(), &drop);
    if (!drop.isAccepted()) return QStringLiteral("ignored");
    return drop.dropAction() == Qt::LinkAction   ? QStringLiteral("link")
           : drop.dropAction() == Qt::CopyAction ? QStringLiteral("copy")
                                                 : QStringLiteral("move");
}

// A folder dropped is taken in as through the menu; the file manager is told it was linked (or
// copied, where it offers no link), never moved, so it never deletes the original.
TEST_F(CategoriesTest, AFolderDroppedFromAFileManagerIsTakenInTheSameWay) {
    root.WriteFile("Music/loose.mp3", "loose");
    root.MakeFolder("Music/Live");
    OpenWindow();
    QString told;
    QStringList shown = ExpectMessage([&] {
        told = DropOnto(ui->sourceList, {{album, root.Join("Music/loose.mp3")}});
        QTest::qWait(50);
    });
    EXPECT_EQ(told, QStringLiteral("link"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
    EXPECT_EQ(RowTexts(ui->sourceList), (QStringList{"老歌", "Album"}));  // the file among them is no folder

    ui->destinationKind[1]->click();
    EXPECT_EQ(DropOnto(ui->destinationList, {{root.Join("Music/Live")}, Qt::CopyAction | Qt::MoveAction}), "copy");
    QTest::qWait(50);
    EXPECT_EQ(RowTexts(ui->destinationList), (QStringList{"老歌", "Album", "Live"}));

    // Search it where it is, as one taken in through the menu.
    LeftClick(ui->sourceList, RowOf(ui->sourceList, "Album"));
    ui->searchButton->click();
    WaitForSearchEnd(ui->searchButton);
    EXPECT_EQ(ui->sourceList->Rows().Count(), 2);
    EXPECT_EQ(ShownPath(ui->sourceList, 1), album + "/02.mp3");
    EXPECT_EQ(AlbumOnDisk(), untouched);
    EXPECT_EQ(ReadBytes(root.Join("Music/loose.mp3")), "loose");

    // Nothing is taken in where found files or drives are shown, nor a file alone.
    EXPECT_EQ(DropOnto(ui->sourceList, {{root.Join("Music")}}), "ignored");
    ui->destinationKind[0]->click();
    EXPECT_EQ(DropOnto(ui->destinationList, {{root.Join("Music")}}), "ignored");
    ui->destinationKind[1]->click();
    EXPECT_EQ(DropOnto(ui->destinationList, {{root.Join("Music/loose.mp3")}}), "ignored");
    EXPECT_EQ(EntryNames(program), (QList<QByteArray>{".tarn-folders", "Album", "Live", "Tarn.ini", "老歌"}));
}

// Whether the middle of the list shows text drawn in grey: most of what is drawn there is grey,
// neither the background nor the rows' colour.
bool GreyTextInTheMiddle(CheckRowList* list) {
    const QImage image = list->viewport()->grab().toImage();
    const QColor background = list->viewport()->palette().color(QPalette::Base);
    const QRect middle(image.width() / 8, image.height() / 4, image.width() * 3 / 4, image.height() / 2);
    int grey = 0;
    int coloured = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel == background) continue;
            const int spread = std::max({pixel.red(), pixel.green(), pixel.blue()}) -
                               std::min({pixel.red(), pixel.green(), pixel.blue()});
            (spread < 24 ? grey : coloured) += 1;
        }
    return grey >= 20 && grey > 4 * coloured;
}

class EmptyList : public CategoriesTest {
  protected:
    void SetUp() override {
        CategoriesTest::SetUp();
        QDir(QFile::decodeName(InProgram("老歌"))).removeRecursively();
    }
    void TearDown() override {
        CategoriesTest::TearDown();
        ApplyLanguage({});
    }
};

// With no category folder both lists say in grey what to do, in the desktop's language; the text
// goes once there is a folder, and never shows over found files or drives.
TEST_F(EmptyList, SaysWhatToDoUntilThereIsAFolder) {
    const struct {
        QStringList languages;
        QString text;
    } cases[] = {
        {{}, kEmptyText},
        {{"en-US"},
         "No category folders yet. Right-click here to add a music folder you already have, or choose \"Folders\" "
         "under "
         "\"Copy to\" and click \"New\" to make one."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ApplyLanguage(c.languages);
        OpenWindow();
        ui->destinationKind[1]->click();
        const QString shots = qEnvironmentVariable("TARN_SCREENSHOTS");  // as the README shows it
        if (!shots.isEmpty())
            window->grab().save(shots + (c.languages.isEmpty() ? QStringLiteral("/first-start.png")
                                                               : QStringLiteral("/first-start-en.png")));
        for (CheckRowList* list : {ui->sourceList, ui->destinationList}) {
            EXPECT_EQ(list->Rows().EmptyText(), c.text);
            EXPECT_TRUE(GreyTextInTheMiddle(list)) << list->objectName().toStdString();
        }
        ui->destinationKind[0]->click();
        EXPECT_FALSE(GreyTextInTheMiddle(ui->destinationList)) << "no drive is not the same as no folder";
        ui.reset();
        window.reset();
    }

    ApplyLanguage({});
    OpenWindow();
    AddThroughMenu(ui->sourceList, EmptyRoom(ui->sourceList), album);
    EXPECT_EQ(RowTexts(ui->sourceList), QStringList{"Album"});
    EXPECT_FALSE(GreyTextInTheMiddle(ui->sourceList));

    // A search that finds nothing leaves the list empty, and silent.
    ui->extensionBoxes[0]->click();
    ui->extensionBoxes[ui->extensionBoxes.size() - 1]->click();  // "mov": none there
    LeftClick(ui->sourceList, 0);
    ui->searchButton->click();
    WaitForSearchEnd(ui->searchButton);
    EXPECT_EQ(ui->sourceList->Rows().Count(), 0);
    EXPECT_FALSE(GreyTextInTheMiddle(ui->sourceList));
}
// Searches the category 老歌 and ticks the song found there.
void TickTheSongOf老歌(WindowControls& ui) {
    LeftClick(ui.sourceList, RowOf(ui.sourceList, "老歌"));
    ui.searchButton->click();
    WaitForSearchEnd(ui.searchButton);
    ASSERT_EQ(ui.sourceList->Rows().Count(), 1);
    LeftClick(ui.sourceList, 0);
}

// Where a copy into a category folder goes: the row last clicked, shown highlighted, and only
// while it is ticked. Nothing but a left click (or the space key) makes a row the target.
TEST_F(CategoriesTest, OnlyTheRowLastClickedIsTheTargetAndOnlyWhileTicked) {
    root.MakeFolder("Tarn/儿歌");
    root.MakeFolder("Tarn/newcat");
    OpenWindow();
    TickTheSongOf老歌(*ui);
    ui->destinationKind[1]->click();
    CheckRowList* list = ui->destinationList;
    const int songs = RowOf(list, "儿歌");
    const int newcat = RowOf(list, "newcat");
    ASSERT_GE(songs, 0);
    ASSERT_GE(newcat, 0);
    const struct {
        const char* what;
        std::function<void()> act;
        QStringList shown;
        bool copied;  // into 儿歌; nothing ever lands in newcat
    } cases[] =
        {
            {"a right click on another row, its menu dismissed",
             [&] {
        LeftClick(list, songs);
        EXPECT_EQ(UseMenu(list, RowCentre(list, newcat), Qt::Key_Escape), kMenu + kMp3);
             },
             {"复制完成！"},
             true},
            {"the arrow keys onto another row",
             [&] {
        LeftClick(list, songs);
        QTest::keyClick(list, newcat > songs ? Qt::Key_Down : Qt::Key_Up);
        if (std::abs(newcat - songs) > 1) QTest::keyClick(list, newcat > songs ? Qt::Key_Down : Qt::Key_Up);
             },
             {"复制完成！"},
             true},
      {"the target unticked while another row is ticked",
       [&] {
        LeftClick(list, newcat);
        LeftClick(list, songs);
        LeftClick(list, songs);
       },
       {"请选择复制到的路径！"},
       false},
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui->destinationKind[0]->click();  // shown again: no row ticked, none the target
        ui->destinationKind[1]->click();
        ASSERT_EQ(RowTexts(list)[songs], "儿歌");
        c.act();
        EXPECT_EQ(HighlightedRows(list), QList<int>{songs});
        EXPECT_EQ(CopyClosingEach(*ui), c.shown);
        EXPECT_EQ(EntryNames(InProgram("儿歌")), c.copied ? QList<QByteArray>{"03.mp3"} : QList<QByteArray>{});
        EXPECT_EQ(EntryNames(InProgram("newcat")), QList<QByteArray>{});
        if (!c.copied) {
            EXPECT_EQ(window->focusWidget(), list);
        }
        QFile::remove(QFile::decodeName(InProgram("儿歌/03.mp3")));
    }
}

// The target taken off the list leaves none, and tabbing in makes none: the copy is refused as
// with no row ticked, never sent to the root of the file system.
TEST_F(CategoriesTest, NoTargetOnceItIsTakenOffTheListAndCopyIsRefused) {
    OpenWindow();
    ASSERT_EQ(AddThroughMenu(ui->sourceList, EmptyRoom(ui->sourceList), album).size(), 1);
    TickTheSongOf老歌(*ui);
    ui->destinationKind[1]->click();
    CheckRowList* list = ui->destinationList;
    LeftClick(list, RowOf(list, "老歌"));
    LeftClick(list, RowOf(list, "Album"));
    Answers answers;
    RespondToModals([&] { UseMenu(list, RowCentre(list, RowOf(list, "Album")), Qt::Key_R); }, std::ref(answers));
    ASSERT_EQ(RowTexts(list), QStringList{"老歌"});
    EXPECT_TRUE(list->Rows().Ticked(0));
    EXPECT_EQ(HighlightedRows(list), QList<int>{});

    ui->destinationKind[1]->setFocus();
    QTest::keyClick(ui->destinationKind[1], Qt::Key_Tab);
    ASSERT_EQ(window->focusWidget(), list);
    EXPECT_EQ(CopyClosingEach(*ui), QStringList{"请选择复制到的路径！"});
    EXPECT_EQ(window->focusWidget(), list);
    EXPECT_EQ(EntryNames(InProgram("老歌")), QList<QByteArray>{"03.mp3"});
    EXPECT_EQ(AlbumOnDisk(), untouched);
}

// A folder taken in from a stick that is then unmounted: its path leads to the empty mount
// point on the internal disk now. It says so in its row and is neither searched nor written to.
TEST_F(CategoriesTest, AnAddedFolderWhoseDiskIsGoneIsNeitherSearchedNorCopiedInto) {
    root.MakeFolder("stick");
    TmpfsMount stick(root.Join("stick"), "size=1m");
    if (!stick.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    root.WriteFile("stick/a.mp3", "on the stick");
    OpenWindow();
    ASSERT_EQ(AddThroughMenu(ui->sourceList, EmptyRoom(ui->sourceList), root.Join("stick")).size(), 1);
    stick.Unmount();

    // Listed while the stick was there: the search finds out, says why, and the row says so too.
    ASSERT_EQ(RowTexts(ui->sourceList), (QStringList{"老歌", "stick"}));
    const QString gone = QStringLiteral("“stick”不可用：文件夹 %1 所在的磁盘已不在（可能已拔出），")
                             .arg(QFile::decodeName(root.Join("stick")));
    LeftClick(ui->sourceList, 1);
    EXPECT_EQ(ExpectMessage([&] { ui->searchButton->click(); }), QStringList{gone + "没有搜索。"});
    EXPECT_EQ(RowTexts(ui->sourceList), (QStringList{"老歌", "stick（不可用）"})) << "the sources stay";
    ui->sourceKind[0]->click();
    EXPECT_EQ(RowTexts(ui->sourceList), (QStringList{"老歌", "stick（不可用）"}));

    TickTheSongOf老歌(*ui);
    ui->destinationKind[1]->click();
    ASSERT_EQ(RowTexts(ui->destinationList), (QStringList{"老歌", "stick（不可用）"}));
    LeftClick(ui->destinationList, 1);
    EXPECT_EQ(CopyClosingEach(*ui), QStringList{gone + "没有复制。"});
    EXPECT_EQ(EntryNames(root.Join("stick")), QList<QByteArray>{});
}

// A folder taken in on a stick that stops answering: the window opens all the same, says so in
// its row, and taking in another folder, searching it, and copying go on without waiting for it;
// nothing is copied into the one that does not answer.
TEST_F(CategoriesTest, AnAddedFolderThatDoesNotAnswerHoldsNothingUp) {
    SlowStick stick(0);
    REQUIRE_MOUNTED(stick);
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(stick.BackingPath() + "/Music")));
    // Taken in before; the stick is not looked at until the window starts.
    ASSERT_EQ(symlink((stick.Path() + "/Music").constData(), InProgram("Music").constData()), 0);
    stick.Freeze();
    OpenWindow();
    EXPECT_EQ(RowTexts(ui->sourceList), (QStringList{"老歌", "Music（无响应）"}));
    EXPECT_EQ(AddThroughMenu(ui->sourceList, EmptyRoom(ui->sourceList), album), QStringList{"chooser 添加已有文件夹"});
    EXPECT_EQ(RowTexts(ui->sourceList), (QStringList{"老歌", "Music（无响应）", "Album"}));

    LeftClick(ui->sourceList, 2);
    EXPECT_EQ(ExpectMessage([&] {
                  ui->searchButton->click();
                  WaitForSearchEnd(ui->searchButton);
              }),
              QStringList{});
    ASSERT_EQ(ui->sourceList->Rows().Count(), 2);
    LeftClick(ui->sourceList, 0);
    ui->destinationKind[1]->click();
    ASSERT_EQ(RowTexts(ui->destinationList), (QStringList{"老歌", "Album", "Music（无响应）"}));
    LeftClick(ui->destinationList, 2);
    EXPECT_EQ(CopyClosingEach(*ui), QStringList{"“Music”所在的磁盘没有响应，没有复制。"});
    stick.Thaw();
    EXPECT_EQ(EntryNames(stick.BackingPath() + "/Music"), QList<QByteArray>{});
}

// A folder inside another category, or holding one, or holding the program folder, would have
// the search find the same files twice: refused with the reason.
TEST_F(CategoriesTest, AFolderOverlappingACategoryIsRefusedWithTheReason) {
    root.MakeFolder("Music/Album/CD1");
    OpenWindow();
    AddThroughMenu(ui->sourceList, EmptyRoom(ui->sourceList), album);
    const auto refusal = [&](const QByteArray& folder) {
        const QStringList shown = AddThroughMenu(ui->sourceList, EmptyRoom(ui->sourceList), folder);
        return shown.value(1);
    };
    const QString music = QFile::decodeName(root.Join("Music"));
    EXPECT_EQ(refusal(root.Join("Music")),
              QStringLiteral("无法添加“%1”：它包含分类“Album”，其中的文件会被重复搜索。").arg(music));
    EXPECT_EQ(refusal(root.Join("Music/Album/CD1")),
              QStringLiteral("无法添加“%1/Album/CD1”：它在分类“Album”里面，其中的文件会被重复搜索。").arg(music));
    EXPECT_EQ(refusal(root.Path()),
              QStringLiteral("无法添加“%1”：它包含存放分类目录的程序目录，其中的文件会被重复搜索。")
                  .arg(QFile::decodeName(root.Path())));
    EXPECT_EQ(RowTexts(ui->sourceList), (QStringList{"老歌", "Album"}));
}

// Removing an added folder's link while a copy writes into it (as a file manager may) changes
// nothing for the copy: it goes on into the folder it opened, and every file lands.
TEST_F(CategoriesTest, ACopyIntoAnAddedFolderFinishesThereWhenItsLinkGoes) {
    SlowStick stick(256 * 1024);
    REQUIRE_MOUNTED(stick);
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(stick.BackingPath() + "/Music")));
    QList<QByteArray> songs;
    for (int i = 4; i <= 7; ++i) {
        songs << "0" + QByteArray::number(i) + ".mp3";
        root.WriteFile("Tarn/老歌/" + songs.last(), QByteArray(256 * 1024, char('a' + i)));
    }
    OpenWindow();
    ASSERT_EQ(AddThroughMenu(ui->sourceList, EmptyRoom(ui->sourceList), stick.Path() + "/Music").size(), 1);
    LeftClick(ui->sourceList, RowOf(ui->sourceList, "老歌"));
    ui->searchButton->click();
    WaitForSearchEnd(ui->searchButton);
    ui->selectAllButton->click();
    ui->destinationKind[1]->click();
    LeftClick(ui->destinationList, RowOf(ui->destinationList, "Music"));
    const QStringList shown = ExpectMessage([&] {
        ui->copyButton->click();
        ASSERT_TRUE(WaitUntil([&] { return ShownBarWidth(ui->progressStrip) > 1; }));
        ASSERT_EQ(unlink(InProgram("Music").constData()), 0);
        WaitForCopyEnd(*ui);
    });
    EXPECT_EQ(shown, QStringList{"复制完成！"});
    EXPECT_EQ(EntryNames(stick.BackingPath() + "/Music"), (QList<QByteArray>{"03.mp3"} + songs));
}
// The folder itself moved away while a copy writes into it: what was meant for it is not written
// elsewhere, and the report speaks of a folder, never of a drive.
TEST_F(CategoriesTest, AFolderMovedAwayMidCopyIsReportedAsAFolder) {
    SlowStick stick(256 * 1024);
    REQUIRE_MOUNTED(stick);
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(stick.BackingPath() + "/Music")));
    for (int i = 4; i <= 7; ++i)
        root.WriteFile("Tarn/老歌/0" + QByteArray::number(i) + ".mp3", QByteArray(256 * 1024, char('a' + i)));
    OpenWindow();
    ASSERT_EQ(AddThroughMenu(ui->sourceList, EmptyRoom(ui->sourceList), stick.Path() + "/Music").size(), 1);
    LeftClick(ui->sourceList, RowOf(ui->sourceList, "老歌"));
    ui->searchButton->click();
    WaitForSearchEnd(ui->searchButton);
    ui->selectAllButton->click();
    ui->destinationKind[1]->click();
    LeftClick(ui->destinationList, RowOf(ui->destinationList, "Music"));
    QString details;
    RespondToModals(
        [&] {
        ui->copyButton->click();
        ASSERT_TRUE(WaitUntil([&] { return ShownBarWidth(ui->progressStrip) > 1; }));
        ASSERT_EQ(rename((stick.Path() + "/Music").constData(), (stick.Path() + "/Moved").constData()), 0);
        WaitForCopyEnd(*ui);
        },
        [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        details = box->detailedText();
        box->buttons().first()->click();
    });
    EXPECT_TRUE(details.contains(QStringLiteral("文件夹已被移走，或所在的磁盘已不在"))) << details.toStdString();
    EXPECT_FALSE(details.contains(QStringLiteral("驱动器"))) << details.toStdString();
}
}  // namespace
