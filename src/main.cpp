#include <QApplication>

#include "window/fac.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarn"));
    Fac window;
    window.show();
    return QApplication::exec();
}
