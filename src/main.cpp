#include <QApplication>
#include <QIcon>

#include "window/fac.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarn"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tarn.png")));
    Fac window;
    window.show();
    return QApplication::exec();
}
