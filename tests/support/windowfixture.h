#pragma once
#include <gtest/gtest.h>

#include <QByteArray>
#include <memory>

#include "support/fakeudisks.h"
#include "support/tempfolder.h"
#include "support/urlcatcher.h"
#include "support/windowcontrols.h"
#include "window/mainwindow.h"

// The setting of a test on the real window: the program folder is root/Tarn in a temporary
// folder (so what lands beside it shows too), the stand-in UDisks2 service holds no drive yet,
// and what the window asks the desktop to open is caught. Lay out files and drives first, then
// OpenWindow(); the window goes, and the program folder is unset, when the test ends.
class WindowFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Makes the window, shows it, finds its controls and waits until the destination list shows the drives.
    void OpenWindow();
    // Takes the [state] section out of Tarn.ini, so that the next window starts as a new user's.
    void ForgetLastChoices() const;
    // A path inside the program folder.
    QByteArray InProgram(const QByteArray& rel) const { return program + '/' + rel; }

    FakeUdisks& fake = FakeUdisks::Instance();
    TempFolder root;
    const QByteArray program = root.Join("Tarn");
    UrlCatcher catcher;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<WindowControls> ui;
};
