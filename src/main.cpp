/*
 * Starts the program: raises the open-file limit, sets the application name and icon, picks
 * translations from the system's preferred languages, then shows the main window and runs the
 * event loop.
 */
#include <QApplication>
#include <QIcon>
#include <QLocale>

#include "fs/fdlimit.h"
#include "window/language.h"
#include "window/mainwindow.h"

int main(int argc, char** argv) {
    RaiseOpenFileLimit();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarn"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tarn.png")));
    ApplyLanguage(QLocale::system().uiLanguages());
    MainWindow window;
    window.show();
    return QApplication::exec();
}
