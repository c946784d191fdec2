#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QThreadPool>
#include <memory>

#include "settings/programfolder.h"
#include "support/fakeudisks.h"
#include "support/tempfolder.h"
#include "support/waituntil.h"
#include "support/windowcontrols.h"
#include "window/checkrowlist.h"
#include "window/mainwindow.h"

// The first use of the system bus in this binary meets a daemon that accepts connections and
// never answers (stopped): the window still shows at once, usable, with no drives; once the
// daemon answers, the drives plugged in show up without a click.
TEST(PausedBusTest, TheWindowShowsAtOnceAndTheDrivesComeWhenTheBusAnswers) {
    FakeUdisks& fake = FakeUdisks::Instance();
    fake.Reset();
    fake.AddDrive({.name = "sdb"});
    TempFolder root;
    root.MakeFolder("Tarn/老歌");
    SetProgramFolder(root.Join("Tarn"));
    fake.PauseBus();

    QElapsedTimer clock;
    clock.start();
    auto window = std::make_unique<MainWindow>();
    WindowControls ui(window.get());
    window->show();
    QApplication::processEvents();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(RowTexts(ui.sourceList), QStringList{"老歌"});
    EXPECT_EQ(RowTexts(ui.destinationList), QStringList());

    clock.restart();
    ui.sourceKind[1]->click();  // drives as sources: none known, and the click does not wait either
    ui.sourceKind[0]->click();
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_EQ(RowTexts(ui.sourceList), QStringList{"老歌"});

    fake.ResumeBus();
    EXPECT_TRUE(WaitUntil([&] { return ui.destinationList->Rows().Count() == 1; }, 20000));
    EXPECT_TRUE(RowTexts(ui.destinationList).value(0).startsWith(QStringLiteral("D:\\(")));

    // Nothing is left running that could hold the program's exit up.
    window.reset();
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(2000));
    SetProgramFolder({});
}
