#include "support/windowfixture.h"

#include <QDesktopServices>

#include "settings/programfolder.h"

void WindowFixture::SetUp() {
    fake.Reset();
    root.MakeFolder("Tarn");
    SetProgramFolder(program);
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
}

void WindowFixture::TearDown() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ui.reset();
    fac.reset();
    SetProgramFolder({});
}

void WindowFixture::OpenWindow() {
    fac = std::make_unique<Fac>();
    ui = std::make_unique<FacControls>(fac.get());
    fac->show();
}
