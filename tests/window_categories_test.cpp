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

#include "support/filefixtures.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/searchwait.h"
#include "support/windowfixture.h"
#include "window/checkrowlist.h"
#include "window/language.h"

namespace {
const QString kEmptyText = QStringLiteral(
    "还没有分类目录。右击这里添加已有的音乐文件夹，或在\"输出选择\"中选\"本地目录\"，再点击\"新建\"建立一个。");
const QStringList kMenu = {QStringLiteral("打开(&O)"), QStringLiteral("添加已有文件夹(&A)…")};
const QStringList kMenuOfAdded = kMenu + QStringList{QStringLiteral("从列表中移除(&R)")};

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

// Right-clicks the list at a point of its viewport, reads the menu that opens and presses key in
// it (Escape closes it). "no menu" when none opened.
QStringList UseMenu(CheckRowList* list, QPoint at, int key) {
    QStringList entries{QStringLiteral("no menu")};
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        poll.stop();
        entries.clear();
        for (const QAction* action : menu->actions())
            if (!action->isSeparator()) entries << action->text();
        QTest::keyClick(menu, Qt::Key(key));
    });
    poll.start();
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
    QTest::qWait(50);
    return entries;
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
    EXPECT_EQ(AddThroughMenu(ui->List1, EmptyRoom(ui->List1), album), QStringList{"chooser 添加已有文件夹"});
    EXPECT_EQ(RowTexts(ui->List1), (QStringList{"老歌", "Album"}));
    EXPECT_TRUE(IsLink(InProgram("Album")));
    EXPECT_EQ(AlbumOnDisk(), untouched);

    LeftClick(ui->List1, 1);
    ui->Find->click();
    WaitForSearchEnd(ui->Find);
    ASSERT_EQ(ui->List1->Rows().Count(), 2);
    EXPECT_EQ(ShownPath(ui->List1, 0), InProgram("Album/01 前奏.mp3"));
    EXPECT_EQ(ShownPath(ui->List1, 1), InProgram("Album/02.mp3"));

    // 03.mp3 of 老歌 copied into the folder taken in.
    ui->fm[0]->click();  // the sources again, none ticked
    LeftClick(ui->List1, RowOf(ui->List1, "老歌"));
    ui->Find->click();
    WaitForSearchEnd(ui->Find);
    ASSERT_EQ(ui->List1->Rows().Count(), 1);
    LeftClick(ui->List1, 0);
    ui->Outs[1]->click();
    EXPECT_EQ(RowTexts(ui->List2), (QStringList{"老歌", "Album"}));
    LeftClick(ui->List2, 1);
    EXPECT_EQ(ExpectMessage([&] {
                  ui->Cop->click();
                  WaitForCopyEnd(*ui);
              }),
              QStringList{"复制完成！"});
    EXPECT_EQ(ReadBytes(album + "/03.mp3"), "third song");

    // Off the list from List2's menu: the link goes, and it says the music stays.
    Answers answers;
    QStringList entries;
    RespondToModals([&] { entries = UseMenu(ui->List2, RowCentre(ui->List2, 1), Qt::Key_R); }, std::ref(answers));
    EXPECT_EQ(entries, kMenuOfAdded);
    EXPECT_EQ(
        answers.shown,
        QStringList{QStringLiteral(
                        "已从列表中移除“Album”。只去掉了列表中的这一项，文件夹 %1 和其中的音乐都还在原处，没有删除。")
                        .arg(QFile::decodeName(album))});
    EXPECT_EQ(RowTexts(ui->List2), QStringList{"老歌"});
    EXPECT_EQ(EntryNames(program), (QList<QByteArray>{"Tarn.ini", "老歌"}));
    EXPECT_EQ(AlbumOnDisk(), untouched + QList<QByteArray>{"03.mp3=third song"});
    EXPECT_EQ(ReadBytes(InProgram("老歌/03.mp3")), "third song");
}

// The menu is on category rows and on the room below them, in either list while it shows the
// category folders; 从列表中移除 only on a folder taken in. Found files and drives have none of it.
TEST_F(CategoriesTest, TheMenuOffersRemovingOnlyForAFolderTakenIn) {
    OpenWindow();
    ASSERT_EQ(AddThroughMenu(ui->List1, RowCentre(ui->List1, 0), album).size(), 1);
    ui->Outs[1]->click();
    for (CheckRowList* list : {ui->List1, ui->List2}) {
        SCOPED_TRACE(list->objectName().toStdString());
        ASSERT_EQ(RowTexts(list), (QStringList{"老歌", "Album"}));
        EXPECT_EQ(UseMenu(list, RowCentre(list, 0), Qt::Key_Escape), kMenu);
        EXPECT_EQ(UseMenu(list, RowCentre(list, 1), Qt::Key_Escape), kMenuOfAdded);
        EXPECT_EQ(UseMenu(list, EmptyRoom(list), Qt::Key_Escape), kMenu);
        EXPECT_FALSE(list->Rows().Ticked(1)) << "a right click ticks nothing";
    }

    // 打开 on a row opens that category folder; below the rows, the program folder.
    UseMenu(ui->List2, RowCentre(ui->List2, 1), Qt::Key_O);
    UseMenu(ui->List1, EmptyRoom(ui->List1), Qt::Key_O);
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].toLocalFile(), QFile::decodeName(InProgram("Album")));
    EXPECT_EQ(catcher.urls[1].toLocalFile(), QFile::decodeName(program));

    ui->Outs[0]->click();
    EXPECT_EQ(UseMenu(ui->List2, EmptyRoom(ui->List2), Qt::Key_Escape), QStringList{"no menu"});
    LeftClick(ui->List1, 0);
    ui->Find->click();
    WaitForSearchEnd(ui->Find);
    EXPECT_EQ(UseMenu(ui->List1, RowCentre(ui->List1, 0), Qt::Key_Escape), QStringList{"no menu"});
}

// A name taken already is numbered; a folder listed already, or the program folder, is refused
// with the reason, and nothing new appears.
TEST_F(CategoriesTest, ANameTakenIsNumberedAndAFolderListedAlreadyIsRefused) {
    root.MakeFolder("Other/老歌");
    OpenWindow();
    ui->Outs[1]->click();
    EXPECT_EQ(AddThroughMenu(ui->List2, EmptyRoom(ui->List2), root.Join("Other/老歌")).size(), 1);
    EXPECT_EQ(RowTexts(ui->List2), (QStringList{"老歌", "老歌 (2)"}));
    EXPECT_EQ(RowTexts(ui->List1), (QStringList{"老歌", "老歌 (2)"}));  // both lists show the categories

    const QString path = QFile::decodeName(root.Join("Other/老歌"));
    EXPECT_EQ(AddThroughMenu(ui->List2, EmptyRoom(ui->List2), root.Join("Other/老歌")),
              (QStringList{"chooser 添加已有文件夹", QStringLiteral("“%1”已在列表中，名为“老歌 (2)”。").arg(path)}));
    EXPECT_EQ(
        AddThroughMenu(ui->List2, EmptyRoom(ui->List2), program),
        (QStringList{
            "chooser 添加已有文件夹",
            QStringLiteral("“%1”是存放分类目录的程序目录本身，不能作为分类添加。").arg(QFile::decodeName(program))}));
    EXPECT_EQ(RowTexts(ui->List2), (QStringList{"老歌", "老歌 (2)"}));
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
        told = DropOnto(ui->List1, {{album, root.Join("Music/loose.mp3")}});
        QTest::qWait(50);
    });
    EXPECT_EQ(told, QStringLiteral("link"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
    EXPECT_EQ(RowTexts(ui->List1), (QStringList{"老歌", "Album"}));  // the file among them is no folder

    ui->Outs[1]->click();
    EXPECT_EQ(DropOnto(ui->List2, {{root.Join("Music/Live")}, Qt::CopyAction | Qt::MoveAction}), "copy");
    QTest::qWait(50);
    EXPECT_EQ(RowTexts(ui->List2), (QStringList{"老歌", "Album", "Live"}));

    // Search it where it is, as one taken in through the menu.
    LeftClick(ui->List1, RowOf(ui->List1, "Album"));
    ui->Find->click();
    WaitForSearchEnd(ui->Find);
    EXPECT_EQ(ui->List1->Rows().Count(), 2);
    EXPECT_EQ(ShownPath(ui->List1, 1), InProgram("Album/02.mp3"));
    EXPECT_EQ(AlbumOnDisk(), untouched);
    EXPECT_EQ(ReadBytes(root.Join("Music/loose.mp3")), "loose");

    // Nothing is taken in where found files or drives are shown, nor a file alone.
    EXPECT_EQ(DropOnto(ui->List1, {{root.Join("Music")}}), "ignored");
    ui->Outs[0]->click();
    EXPECT_EQ(DropOnto(ui->List2, {{root.Join("Music")}}), "ignored");
    ui->Outs[1]->click();
    EXPECT_EQ(DropOnto(ui->List2, {{root.Join("Music/loose.mp3")}}), "ignored");
    EXPECT_EQ(EntryNames(program), (QList<QByteArray>{"Album", "Live", "Tarn.ini", "老歌"}));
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
         "No category folders yet. Right-click here to add a music folder you already have, or choose \"Folders\" under "
         "\"Copy to\" and click \"New\" to make one."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ApplyLanguage(c.languages);
        OpenWindow();
        ui->Outs[1]->click();
        const QString shots = qEnvironmentVariable("TARN_SCREENSHOTS");  // as the README shows it
        if (!shots.isEmpty())
            fac->grab().save(shots + (c.languages.isEmpty() ? QStringLiteral("/first-start.png")
                                                            : QStringLiteral("/first-start-en.png")));
        for (CheckRowList* list : {ui->List1, ui->List2}) {
            EXPECT_EQ(list->Rows().EmptyText(), c.text);
            EXPECT_TRUE(GreyTextInTheMiddle(list)) << list->objectName().toStdString();
        }
        ui->Outs[0]->click();
        EXPECT_FALSE(GreyTextInTheMiddle(ui->List2)) << "no drive is not the same as no folder";
        ui.reset();
        fac.reset();
    }

    ApplyLanguage({});
    OpenWindow();
    AddThroughMenu(ui->List1, EmptyRoom(ui->List1), album);
    EXPECT_EQ(RowTexts(ui->List1), QStringList{"Album"});
    EXPECT_FALSE(GreyTextInTheMiddle(ui->List1));

    // A search that finds nothing leaves the list empty, and silent.
    ui->So[0]->click();
    ui->So[ui->So.size() - 1]->click();  // "mov": none there
    LeftClick(ui->List1, 0);
    ui->Find->click();
    WaitForSearchEnd(ui->Find);
    EXPECT_EQ(ui->List1->Rows().Count(), 0);
    EXPECT_FALSE(GreyTextInTheMiddle(ui->List1));
}
}  // namespace
