#include <gtest/gtest.h>

#include <QApplication>

// Every test binary runs with a real QApplication on the offscreen platform.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests never see the machine's own drives: no system bus unless a test starts the
    // stand-in (support/fakeudisks.h), which points this at its private bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tarn-tests-have-no-system-bus");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
