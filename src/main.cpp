#include <QApplication>
#include <QIcon>
#include <QLocale>

#include "window/fac.h"
#include "window/language.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarn"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tarn.png")));
    ApplyLanguage(QLocale::system().uiLanguages());
    Fac window;
    window.show();
    return QApplication::exec();
}
