// A long search in the real window on a real X display, driven by real clicks and keys: the
// window keeps answering, shows rows as they are found, and stops when asked. The search ends on
// a stick that holds every read until the test lets it go, so it runs for as long as the test
// needs on a quick machine and a loaded one alike: what the window does meanwhile is done while
// the search runs, whatever the time it took.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QWindow>
#include <functional>
#include <memory>

#include "settings/programfolder.h"
#include "support/fusemount.h"
#include "support/qtprint.h"
#include "support/slowstick.h"
#include "support/tempfolder.h"
#include "support/windowcontrols.h"
#include "support/xsession.h"
#include "window/mainwindow.h"

namespace {
XSession* x = nullptr;

const QString kSearch = QStringLiteral("搜索(&S)");
const QString kStop = QStringLiteral("停止(&T)");

// Handles events until done() holds or timeoutMs pass; how long it took, or -1.
qint64 Until(const std::function<bool()>& done, int timeoutMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return -1;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return timer.elapsed();
}

QPoint CentreOf(QWidget* control) { return control->mapToGlobal(control->rect().center()); }

class LiveSearch : public ::testing::Test {
  protected:
    // One tree of 4,000 folders, searched through 30 category folders that all link to it, then
    // a 31st on the stick: made once for all the tests here.
    static void SetUpTestSuite() {
        root_ = new TempFolder;
        root_->MakeFolder("Tarn");
        for (int i = 0; i < 4000; ++i)
            for (int j = 0; j < 3; ++j)
                root_->WriteFile("tree/f" + QByteArray::number(i % 50) + "/g" + QByteArray::number(i) + "/" +
                                 QByteArray::number(j) + ".mp3");
        for (int i = 0; i < 30; ++i)
            symlink(root_->Join("tree").constData(), root_->Join("Tarn/类别" + QByteArray::number(i)).constData());
        stick_ = new SlowStick(0);
        symlink(stick_->Path().constData(), root_->Join("Tarn/类别30").constData());
    }
    static void TearDownTestSuite() {
        delete stick_;
        stick_ = nullptr;
        delete root_;
        root_ = nullptr;
    }
    void SetUp() override {
        REQUIRE_MOUNTED(*stick_);
        SetProgramFolder(root_->Join("Tarn"));
        fac_ = std::make_unique<MainWindow>();
        fac_->show();
        ASSERT_GE(Until([&] { return fac_->windowHandle() && fac_->windowHandle()->isExposed(); }), 0);
        ui_ = std::make_unique<WindowControls>(fac_.get());
    }
    void TearDown() override {
        stick_->Thaw();  // the stopped search ends in its own time once the stick answers
        fac_.reset();
        SetProgramFolder({});
    }
    // A real click on a control; returns once the X server has it.
    void Click(QWidget* control) { x->Click(CentreOf(control)); }
    // Ticks every category folder and starts the search, then waits for the first rows. The
    // stick stops answering first: the search cannot end before it is stopped.
    void StartSearch() {
        Click(ui_->selectAllButton);
        ASSERT_GE(Until([&] { return ui_->sourceList->Rows().TickedCount() == 31; }), 0);
        stick_->Freeze();
        Click(ui_->searchButton);
        const auto searching = [&] { return ui_->statusLine->text().startsWith(QStringLiteral("正在搜索，已找到")); };
        ASSERT_GE(Until([&] { return searching() && ui_->sourceList->Rows().Count() > 0; }), 0)
            << ui_->statusLine->text().toStdString();
        ASSERT_EQ(ui_->searchButton->text(), kStop) << "the search ended before it could be stopped";
    }

    static TempFolder* root_;
    static SlowStick* stick_;
    std::unique_ptr<MainWindow> fac_;
    std::unique_ptr<WindowControls> ui_;
};
TempFolder* LiveSearch::root_ = nullptr;
SlowStick* LiveSearch::stick_ = nullptr;
}  // namespace

TEST_F(LiveSearch, WindowAnswersClicksWhileSearchingAndStopKeepsTheRowsFound) {
    StartSearch();
    EXPECT_TRUE(ui_->statusLine->text().startsWith(QStringLiteral("正在搜索，已找到")))
        << ui_->statusLine->text().toStdString();
    for (QWidget* off : std::initializer_list<QWidget*>{ui_->selectAllButton, ui_->copyButton, ui_->formatOrNewButton,
                                                        ui_->sourceKind[0], ui_->sourceKind[1], ui_->sourceKind[2]})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();

    // An extension box is a control the search leaves alone: its click is taken while the search runs.
    const bool avi = ui_->extensionBoxes[1]->isChecked();
    Click(ui_->extensionBoxes[1]);
    EXPECT_GE(Until([&] { return ui_->extensionBoxes[1]->isChecked() != avi; }, 10000), 0);
    EXPECT_EQ(ui_->searchButton->text(), kStop);

    // The search waits on the stick, which does not answer: the window does not wait with it.
    Click(ui_->searchButton);
    EXPECT_GE(Until([&] { return ui_->searchButton->text() == kSearch; }, 10000), 0);
    const int rows = ui_->sourceList->Rows().Count();
    EXPECT_GT(rows, 0);
    EXPECT_LE(rows, 30 * 12000);
    EXPECT_TRUE(ui_->statusLine->text().startsWith(QStringLiteral("已停止：共")) &&
                ui_->statusLine->text().endsWith(QStringLiteral("，%1个文件").arg(rows)))
        << ui_->statusLine->text().toStdString();
    EXPECT_TRUE(ui_->selectAllButton->isEnabled());
    EXPECT_TRUE(ui_->sourceKind[0]->isEnabled());
    // The rows stay and no more come, also once the stick answers again.
    stick_->Thaw();
    QApplication::processEvents();
    usleep(300000);
    QApplication::processEvents();
    EXPECT_EQ(ui_->sourceList->Rows().Count(), rows);
    // The first rows are the first files of the first folder, in natural order, where they are.
    EXPECT_EQ(ShownPath(ui_->sourceList, 0), root_->Join("tree/f0/g0/0.mp3"));
    EXPECT_EQ(ShownPath(ui_->sourceList, 1), root_->Join("tree/f0/g0/1.mp3"));
}

TEST_F(LiveSearch, EscapeStopsTheSearch) {
    StartSearch();
    x->Key(QStringLiteral("Escape"), QString::number(fac_->winId()));
    EXPECT_GE(Until([&] { return ui_->searchButton->text() == kSearch; }, 5000), 0);
    EXPECT_TRUE(ui_->statusLine->text().startsWith(QStringLiteral("已停止：")))
        << ui_->statusLine->text().toStdString();
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    XSession session;
    x = &session;
    qputenv("DISPLAY", session.Display().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tarn-tests-have-no-system-bus");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
