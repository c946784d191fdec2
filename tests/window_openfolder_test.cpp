// 打开 on a desktop with nothing to open folders with: the user is told so, and which folder it
// was, instead of a click that does nothing.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "drives/drives.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/waituntil.h"
#include "support/windowfixture.h"
#include "window/checkrowlist.h"

namespace {

// The expected message: a fixed sentence, a line break, then the folder's path decoded with the
// local file-name encoding.
QString Unopened(const QByteArray& path) {
    return QStringLiteral("没有找到可以打开文件夹的程序（文件管理器），无法打开：\n") + QFile::decodeName(path);
}

// No handler of the test's own, and no program on the PATH a desktop would open folders with.
class NoFileManager : public WindowFixture {
  protected:
    // Any handler registered for file URLs is removed and PATH is pointed at an empty folder, so
    // no program can be found to open folders; a category folder and one fake drive are added for
    // the cases below.
    void SetUp() override {
        WindowFixture::SetUp();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        path_ = qgetenv("PATH");
        root.MakeFolder("no-programs");
        qputenv("PATH", root.Join("no-programs"));
        root.MakeFolder("Tarn/老歌");
        stick_ = fake.AddDrive({.name = QStringLiteral("sdb")});
    }
    void TearDown() override {
        // PATH is put back only after the base fixture has torn down the window.
        WindowFixture::TearDown();
        qputenv("PATH", path_);
    }
    QByteArray StickPath() const { return fake.MountPoint(stick_); }

    QByteArray path_;
    QString stick_;
};

TEST_F(NoFileManager, OpenSaysThatNothingCouldOpenTheFolder) {
    OpenWindow();
    // Exactly one drive row is expected, the fake drive added in SetUp.
    ASSERT_EQ(ui->destinationList->Rows().Count(), 1);
    struct Case {
        const char* what;
        std::function<void()> choose;
        QByteArray folder;
    } const cases[] =
        {
            {"no drive row chosen: the home folder", [] {}, QFile::encodeName(QDir::homePath())},
            {"a drive row", [&] { ClickRow(ui->destinationList, 0); }, StickPath()},
            {"a category folder",
             [&] {
        QTest::mouseClick(ui->destinationKind[1], Qt::LeftButton);
        ClickRow(ui->destinationList, int(RowTexts(ui->destinationList).indexOf(QStringLiteral("老歌"))));
             },
             InProgram("老歌")},
    };
    // The cases run in order on one window, so each one's choice stays in place for the next; the
    // last switches the list to categories.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.choose();
        QStringList said;
        RespondToModals(
            [&] {
            QTest::mouseClick(ui->openButton, Qt::LeftButton);
            // Keeps the clicking function waiting up to 5 seconds until a box has been answered,
            // so the message need not appear before the click returns.
            WaitUntil([&] { return !said.isEmpty(); }, 5000);
            },
            [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            said << box->text();
            QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        });
        // Exactly one message per click, naming the folder that was chosen.
        EXPECT_EQ(said, QStringList{Unopened(c.folder)});
    }
}

}  // namespace
