#include "support/windowfixture.h"
#include "support/listdrives.h"

#include <QDesktopServices>
#include <QFile>

#include "drives/drives.h"
#include "settings/programfolder.h"
#include "support/waituntil.h"

// A test that runs several cases in one program folder starts each as a new user would: the
// choices the last case left in Tarn.ini's [state] are not restored.
void WindowFixture::ForgetLastChoices() const {
    QFile file(QFile::decodeName(InProgram("Tarn.ini")));
    if (!file.open(QIODevice::ReadOnly)) return;
    QByteArray kept;
    bool inState = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) inState = trimmed.compare("[state]", Qt::CaseInsensitive) == 0;
        if (!inState) kept += line + '\n';
    }
    kept.chop(1);
    file.close();
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(kept);
}

void WindowFixture::SetUp() {
    fake.Reset();
    root.MakeFolder("Tarn");
    ForgetLastChoices();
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
