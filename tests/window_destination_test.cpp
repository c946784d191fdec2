/*
 * Tests the destination list in both of its kinds: category folders under the program folder, and
 * removable drives. DestinationTest makes one category, 老歌, so the folder kind always starts with
 * that single row. FolderDestination shows that list and makes folders through the window's name
 * prompt. DriveDestination lists one fake stick that has format methods and keeps its drive
 * letter. Modal boxes are answered through RespondToModals, and each test checks what was shown,
 * which rows remain, and what reached the disk, the fake format log or the URL catcher.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>

#include "drives/drives.h"
#include "support/copywindow.h"
#include "support/fakeudisks_format.h"
#include "support/filefixtures.h"
#include "support/formatdialogdriver.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/searchwait.h"
#include "support/waituntil.h"
#include "support/windowfixture.h"
#include "window/checkrowlist.h"

namespace {
// The native path bytes a file URL stands for, percent-escapes undone byte by byte.
QByteArray PathBytes(const QUrl& url) {
    // path(FullyEncoded) gives ASCII with %XX escapes, and fromPercentEncoding turns each escape
    // back into one byte. A name that is not UTF-8, such as "m\xFFsic\xE9", therefore comes back
    // as its exact bytes rather than as replacement characters.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

// Every modal box a command showed, by kind and text; each is closed as Cancel would.
QStringList ModalsShownBy(const std::function<void()>& action) {
    QStringList shown;
    RespondToModals(action, [&](QWidget* modal) {
        // Each entry is the class name, a space and the window title, so a test can tell a
        // FormatDialog from a message box even when the titles match.
        shown << QString::fromLatin1(modal->metaObject()->className()) + QLatin1Char(' ') + modal->windowTitle();
        // Dialogs are rejected so the command sees Cancel; any other modal widget is only closed.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    return shown;
}

// The 老歌 folder is made before any window opens, so both the folder list and the song search find
// it.
class DestinationTest : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        root.MakeFolder("Tarn/老歌");
    }
    // The leading :: reaches the free helper; the member of the same name would otherwise hide it.
    QStringList RowTexts() const { return ::RowTexts(ui->destinationList); }
};

class FolderDestination : public DestinationTest {
  protected:
    void SetUp() override {
        DestinationTest::SetUp();
        OpenWindow();
        // The second kind button shows the program folder's categories, which is the list every
        // test below expects.
        ui->destinationKind[1]->click();
    }
    // Clicks the format-or-new button and answers the name prompt with text and OK, or with Cancel.
    QStringList MakeFolder(const QString& text, bool ok = true) {
        QStringList prompts;
        RespondToModals([&] { ui->formatOrNewButton->click(); },
                        [&](QWidget* modal) {
            auto* input = qobject_cast<QInputDialog*>(modal);
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                prompts << box->text();
                box->accept();
                return;
            }
            if (!input) {
                prompts << QString::fromLatin1(modal->metaObject()->className());
                modal->close();
                return;
            }
            // textValue is read before answering, so the record holds the window's prefilled name,
            // not the answer given.
            prompts << input->windowTitle() + QLatin1Char('|') + input->labelText() + QLatin1Char('|') +
                           input->textValue();
            if (!ok)
                input->reject();
            else
                AnswerInput(text)(modal);
        });
        return prompts;
    }
};

// The prompt's title, label and prefilled name, joined with '|' as MakeFolder records them.
const QString kPrompt = QStringLiteral("添加目录|请输入影音分类名称|流行金曲");

TEST_F(FolderDestination, CancelOrEmptyNameCreatesNothing) {
    // Cancel and an empty answer must both leave no trace: only the prompt shows, and the folder
    // and rows are unchanged.
    const QList<QByteArray> before = EntryNames(program);
    EXPECT_EQ(MakeFolder(QStringLiteral("流行金曲"), false), QStringList{kPrompt});
    EXPECT_EQ(MakeFolder(QString()), QStringList{kPrompt});
    EXPECT_EQ(EntryNames(program), before);
    EXPECT_EQ(RowTexts(), QStringList{"老歌"});
}

TEST_F(FolderDestination, NewNameAddsOneUntickedLastRowOnceAndThenSaysItIsThere) {
    EXPECT_EQ(MakeFolder(QStringLiteral("流行金曲")), QStringList{kPrompt});
    // The second attempt with the same name gets the already-exists message instead of a second
    // row.
    EXPECT_EQ(MakeFolder(QStringLiteral("流行金曲")),
              (QStringList{kPrompt, QStringLiteral("程序目录中已有名为“流行金曲”的目录或文件。")}));

    EXPECT_EQ(RowTexts(), (QStringList{"老歌", "流行金曲"}));
    // The new row is last and unticked, so making a folder never adds a copy target by itself.
    EXPECT_FALSE(ui->destinationList->Rows().Ticked(1));
    EXPECT_TRUE(QFileInfo(QFile::decodeName(program + "/流行金曲")).isDir());
    EXPECT_EQ(ui->destinationList->Rows().TickedCount(), 0);
}

// A name that cannot be one new folder of the program folder is refused with the reason, and
// nothing is made inside the program folder or beside it.
TEST_F(FolderDestination, NamesThatCannotBeANewFolderAreRefusedWithTheReason) {
    root.WriteFile("Tarn/song.mp3", "x");
    const QList<QByteArray> insideBefore = EntryNames(program);
    // Taking the listing of the folder above as well catches names like "../escape" that could
    // create something beside the program folder.
    const QList<QByteArray> outsideBefore = EntryNames(root.Path());
    const QString slash = QStringLiteral("目录名称不能含有“/”。");
    const QString dots = QStringLiteral("目录名称不能是“.”或“..”。");
    const struct {
        QString name;
        QString message;
    } cases[] = {
        {QStringLiteral("   "), QStringLiteral("目录名称不能只有空格。")},
        {QString(300, QLatin1Char('a')), QStringLiteral("目录名称太长：最多255个字节（一个汉字占3个字节）。")},
        {QString(86, QChar(u'歌')), QStringLiteral("目录名称太长：最多255个字节（一个汉字占3个字节）。")},
        {QStringLiteral(".."), dots},
        {QStringLiteral("."), dots},
        {QStringLiteral("a/b"), slash},
        {QStringLiteral("../escape"), slash},
        {QStringLiteral("/tmp/abs"), slash},
        {QStringLiteral("song.mp3"), QStringLiteral("程序目录中已有名为“song.mp3”的目录或文件。")},
        {QStringLiteral("老歌"), QStringLiteral("程序目录中已有名为“老歌”的目录或文件。")},
    };
    // All cases run in the same window, so each one must also leave the rows exactly as they
    // began.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(MakeFolder(c.name), (QStringList{kPrompt, c.message}));
        EXPECT_EQ(EntryNames(program), insideBefore);
        EXPECT_EQ(EntryNames(root.Path()), outsideBefore);
        EXPECT_EQ(RowTexts(), QStringList{"老歌"});
    }
    // The refused "song.mp3" must not have touched the existing file of that name.
    EXPECT_EQ(ReadBytes(root.Join("Tarn/song.mp3")), QByteArray("x"));
}

// The longest name a folder can have is taken, and spaces around a name are part of it.
TEST_F(FolderDestination, NamesUpToTheLimitAndWithSpacesAroundThemAreMade) {
    // 85 × 3 bytes gives exactly 255, the largest length accepted; one more character is refused
    // above.
    const QString longest(85, QChar(u'歌'));  // 255 bytes
    // The name with spaces is made and listed with its spaces kept, not trimmed.
    for (const QString& name : {longest, QStringLiteral(" 新歌 ")}) {
        EXPECT_EQ(MakeFolder(name), QStringList{kPrompt});
        EXPECT_TRUE(QFileInfo(QFile::decodeName(program) + QLatin1Char('/') + name).isDir()) << name.toStdString();
    }
    EXPECT_EQ(RowTexts(), (QStringList{"老歌", longest, QStringLiteral(" 新歌 ")}));
}

// A program folder on a disk that takes no new folder: the user is told why.
TEST_F(FolderDestination, AProgramFolderThatCannotBeWrittenSaysWhy) {
    // A 1 MiB tmpfs covers the program folder; the expected message says that disk is read-only.
    // The test is skipped where mounting is not permitted.
    TmpfsMount readOnly(program, "size=1m", true);
    if (!readOnly.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    EXPECT_EQ(MakeFolder(QStringLiteral("流行金曲")),
              (QStringList{kPrompt, QStringLiteral("无法新建目录“流行金曲”：程序目录所在的磁盘是只读的。")}));
    EXPECT_EQ(RowTexts(), QStringList{"老歌"});
}

TEST_F(FolderDestination, OpenShowsTheCurrentCategoryFolderOrElseTheProgramFolder) {
    // With no current row, Open shows the program folder itself; after row 0 is clicked, it shows
    // that category.
    ui->openButton->click();
    ClickRow(ui->destinationList, 0);
    ui->openButton->click();
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_TRUE(catcher.urls[0].isLocalFile());
    // Both the decoded path and the raw bytes are checked, so an encoding change in the URL would
    // be caught.
    EXPECT_EQ(PathBytes(catcher.urls[0]), program);
    EXPECT_EQ(catcher.urls[1].toLocalFile(), QFile::decodeName(program + "/老歌"));
    EXPECT_EQ(PathBytes(catcher.urls[1]), program + "/老歌");
}

TEST_F(FolderDestination, OpenKeepsTheBytesOfANameThatIsNotUtf8) {
    const QByteArray name("m\xFFsic\xE9");
    root.MakeFolder("Tarn/" + name);
    // Clicking the kind button again rereads the folder, which lists the folder just made.
    ui->destinationKind[1]->click();
    // The row shows the name as decodeName renders it, so it is looked up by that text.
    const int row = int(RowTexts().indexOf(QFile::decodeName(name)));
    ASSERT_GE(row, 0);
    ClickRow(ui->destinationList, row);
    ui->openButton->click();
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].scheme(), QStringLiteral("file"));
    EXPECT_EQ(PathBytes(catcher.urls[0]), program + "/" + name);
    rmdir((program + "/" + name).constData());  // QTemporaryDir cannot remove a name it cannot decode
}

class DriveDestination : public DestinationTest {
  protected:
    void SetUp() override {
        DestinationTest::SetUp();
        // The stick carries the label MUSIC. Its letter is read from the first character of its
        // row, such as 'D' from "D:\…".
        FakeDriveSpec spec;
        spec.label = QStringLiteral("MUSIC");
        stick = fake.AddDrive(spec);
        fakeformat::AddFormatMethods(stick);
        OpenWindow();  // lists the drives as destinations
        ASSERT_EQ(ui->destinationList->Rows().Count(), 1);
        letter = ui->destinationList->Rows().Text(0).at(0);
    }
    // A second stick that the window has not listed yet.
    void PlugInAnother() {
        FakeDriveSpec spec;
        spec.name = QStringLiteral("sdc");
        fake.AddDrive(spec);
    }

    // A song of 老歌 found and ticked, ready to be copied onto the ticked drives.
    void TickASong() {
        root.WriteFile("Tarn/老歌/song.mp3", "la la la");
        // The first source kind lists the categories; row 0 is 老歌. A search that shows any message
        // stops the test.
        ui->sourceKind[0]->click();
        ClickRow(ui->sourceList, 0);
        ASSERT_TRUE(ExpectMessage([&] { ui->searchButton->click(); }).isEmpty());
        WaitForSearchEnd(ui->searchButton);
        ASSERT_EQ(ui->sourceList->Rows().Count(), 1);
        // Ticking the one song found makes it the only file the copy writes.
        ClickRow(ui->sourceList, 0);
    }

    QString stick;
    QChar letter;
};

TEST_F(DriveDestination, FormatWithoutACurrentRowDoesNothing) {
    PlugInAnother();
    // No row has been clicked, so the button must show nothing and call no format method.
    EXPECT_TRUE(ModalsShownBy([&] { ui->formatOrNewButton->click(); }).isEmpty());
    EXPECT_EQ(ui->destinationList->Rows().Count(), 1);
    EXPECT_TRUE(fakeformat::Calls(stick).isEmpty());
}

TEST_F(DriveDestination, NoFormatWhileACopyRuns) {
    TickASong();
    ClickRow(ui->destinationList, 0);
    QStringList shownDuringTheCopy{QStringLiteral("format-or-new never clicked")};
    // The zero-delay timer fires inside the event loop that CopyClosingEach runs, so the click
    // lands while the copy is still running. The starting text makes the later check fail if the
    // timer never fires.
    QTimer::singleShot(0, [&] { shownDuringTheCopy = ModalsShownBy([&] { ui->formatOrNewButton->click(); }); });
    EXPECT_EQ(CopyClosingEach(*ui), QStringList{QStringLiteral("复制完成！")});
    EXPECT_TRUE(shownDuringTheCopy.isEmpty()) << shownDuringTheCopy.join(',').toStdString();
    EXPECT_TRUE(fakeformat::Calls(stick).isEmpty());
}

TEST_F(DriveDestination, CancelledFormatRefillsTheList) {
    PlugInAnother();
    ClickRow(ui->destinationList, 0);
    // start=false closes the dialog without formatting. The list is then read anew, which also
    // picks up the stick plugged in before.
    const FormatDialogSeen seen = RunFormatDialog([&] { ui->formatOrNewButton->click(); }, {.start = false});
    EXPECT_EQ(seen.title, QStringLiteral("格式化 %1:").arg(letter));
    EXPECT_FALSE(seen.defaultQuick);  // the window asks for a full format
    WaitUntil([&] { return ui->destinationList->Rows().Count() == 2; });
    EXPECT_EQ(ui->destinationList->Rows().Count(), 2);
    EXPECT_TRUE(fakeformat::Calls(stick).isEmpty());
}

// The rows follow the drives (the stick plugged in meanwhile is listed) and keep their ticks.
TEST_F(DriveDestination, DoneFormatKeepsTheRowsAndTheirTicks) {
    PlugInAnother();
    ASSERT_TRUE(WaitUntil([&] { return ui->destinationList->Rows().Count() == 2; }));
    // Both rows end up ticked, and row 0, clicked last, is the current row that gets formatted.
    ClickRow(ui->destinationList, 1);
    ClickRow(ui->destinationList, 0);
    // The drives by letter: their free space is the test machine's disk, which others fill meanwhile.
    const auto letters = [&] {
        QStringList rows = RowTexts();
        for (QString& row : rows) row = row.section('\\', 0, 0);
        return rows;
    };
    ASSERT_EQ(letters(), (QStringList{"D:", "E:"}));
    const FormatDialogSeen seen = RunFormatDialog([&] { ui->formatOrNewButton->click(); },
                                                  {.type = QStringLiteral("exfat"), .label = QStringLiteral("NEW")});
    EXPECT_EQ(seen.status, QStringLiteral("格式化完毕。"));
    // The fake logs unmount, then the format with its options, then the mount, in that order.
    EXPECT_EQ(fakeformat::Calls(stick),
              (QStringList{"Unmount", "Format exfat erase=zero label=NEW update-partition-type=true", "Mount"}));
    WaitUntil([&] { return letters() == QStringList{"D:", "E:"}; });
    EXPECT_EQ(letters(), (QStringList{"D:", "E:"}));
    // After the remount both ticks survive, even though the rows were listed again.
    EXPECT_TRUE(ui->destinationList->Rows().Ticked(0));
    EXPECT_TRUE(ui->destinationList->Rows().Ticked(1));
}

TEST_F(DriveDestination, ErrorIsShownInTheDialogAndTheWindowGoesOn) {
    fakeformat::FailFormat(stick, QStringLiteral("Not authorized to perform operation"));
    ClickRow(ui->destinationList, 0);
    const FormatDialogSeen seen = RunFormatDialog([&] { ui->formatOrNewButton->click(); }, {});
    EXPECT_TRUE(seen.status.contains(QStringLiteral("Not authorized"))) << seen.status.toStdString();
    // After the failure the stick is mounted and listed again. Switching to the folder kind shows
    // that the window still responds.
    EXPECT_EQ(ui->destinationList->Rows().Count(), 1);  // listed again: mounted again after the failure
    ui->destinationKind[1]->click();
    EXPECT_EQ(RowTexts(), QStringList{"老歌"});
}

// A row stands for the drive it was made from: when that drive is no longer what the row shows,
// no command acts on whatever now has its letter. It says so and lists the drives there now.
TEST_F(DriveDestination, ARowWhoseDriveChangedActsOnNoDrive) {
    // Three commands, each tried under three changes. TearDown and SetUp give each of the nine
    // runs a fresh window and stick, and the URL catcher is cleared by hand.
    enum class Change { None, Pulled, Replaced };
    enum class Command { Format, Copy, Open };
    const Command commands[] = {Command::Format, Command::Copy, Command::Open};
    const Change changes[] = {Change::None, Change::Pulled, Change::Replaced};
    for (const Command command : commands) {
        for (const Change change : changes) {
            SCOPED_TRACE(testing::Message() << "command " << int(command) << ", change " << int(change));
            TearDown();
            SetUp();
            catcher.urls.clear();
            if (command == Command::Copy) TickASong();
            ClickRow(ui->destinationList, 0);  // current and ticked
            QString other;
            // The drive changes after its row is clicked, so the row still shows the drive that is
            // gone.
            if (change != Change::None) fake.RemoveDrive(stick);
            if (change == Change::Replaced) {
                other = fake.AddDrive({.name = "sdc", .label = "BRAVO"});
                fakeformat::AddFormatMethods(other);
            }
            const QString refusal = QStringLiteral("驱动器%1:已拔出或已更换，请重新选择。").arg(letter);
            QStringList shown;
            RespondToModals(
                [&] {
                if (command == Command::Format) ui->formatOrNewButton->click();
                // The comma runs the click and then waits for the copy to end, all inside the one
                // if.
                if (command == Command::Copy) ui->copyButton->click(), WaitForCopyEnd(*ui);
                if (command == Command::Open) ui->openButton->click();
                },
                [&](QWidget* modal) {
                shown << (qobject_cast<QMessageBox*>(modal) ? static_cast<QMessageBox*>(modal)->text()
                                                            : QString::fromLatin1(modal->metaObject()->className()));
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            });
            // With no change, each command must do its normal work: the format dialog opens, the
            // song is written, or one URL is opened.
            if (change == Change::None) {
                EXPECT_FALSE(shown.contains(refusal));
                if (command == Command::Format) {
                    EXPECT_EQ(shown.value(0), QStringLiteral("FormatDialog"));
                } else if (command == Command::Copy) {
                    EXPECT_EQ(ReadBytes(fake.MountPoint(stick) + "/mp3/song.mp3"), "la la la");
                } else {
                    EXPECT_EQ(catcher.urls.size(), 1);
                }
                continue;
            }
            EXPECT_EQ(shown, QStringList{refusal});
            // A replaced stick leaves one row in the relisted drives, and a pulled one leaves
            // none. That row must hold the freed letter and no tick.
            const int listed = change == Change::Replaced ? 1 : 0;
            WaitUntil([&] { return ui->destinationList->Rows().Count() == listed; });
            EXPECT_EQ(ui->destinationList->Rows().Count(), listed) << "listed anew";
            if (listed)
                EXPECT_EQ(ui->destinationList->Rows().Text(0).at(0), letter) << "the new stick took the freed letter";
            EXPECT_EQ(ui->destinationList->Rows().TickedCount(), 0);
            EXPECT_TRUE(catcher.urls.isEmpty());
            // The stick that took the letter must have had no format call and nothing written to
            // it.
            if (!other.isEmpty()) {
                EXPECT_TRUE(fakeformat::Calls(other).isEmpty());
                EXPECT_TRUE(EntryNames(fake.MountPoint(other)).isEmpty()) << "nothing written to the new stick";
            }
        }
    }
}

TEST_F(DriveDestination, OpenShowsTheDriveOrElseTheHomeFolder) {
    // The first click, with no current row, opens the home folder; the second, after row 0 is
    // clicked, opens the stick's mount point.
    ui->openButton->click();
    ClickRow(ui->destinationList, 0);
    ui->openButton->click();
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(PathBytes(catcher.urls[0]), QFile::encodeName(QDir::homePath()));
    EXPECT_EQ(PathBytes(catcher.urls[1]), fake.MountPoint(stick));
    EXPECT_TRUE(catcher.urls[1].isLocalFile());
}

}  // namespace
