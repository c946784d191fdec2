#include "support/windowfixture.h"
#include "support/listdrives.h"

#include <QDesktopServices>

#include "drives/drives.h"
#include "settings/programfolder.h"
#include "support/waituntil.h"

void WindowFixture::SetUp() {
    fake.Reset();
    root.MakeFolder("Tarn");
    SetProgramFolder(program);
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
}

void WindowFixture::TearDown() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ui.reset();
    window.reset();
    SetProgramFolder({});
}

// The window shows at once and hears of the drives a moment later, as a user sees it.
void WindowFixture::OpenWindow() {
    const qsizetype drives = RemovableDrives().size();
    window = std::make_unique<MainWindow>();
    ui = std::make_unique<WindowControls>(window.get());
    window->show();
    WaitUntil([&] { return ui->destinationList->Rows().Count() == drives; });
}
