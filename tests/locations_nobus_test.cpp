#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "locations/driverows.h"
#include "window/checkrowmodel.h"

// This binary never starts the stand-in service: the system bus is not there at all.
TEST(NoSystemBusTest, NoDrivesAreListedAndNothingWaits) {
    const char* addresses[] = {"unix:path=/nonexistent/tarn-no-bus", "not an address", "tcp:host=127.0.0.1,port=1"};
    for (const char* address : addresses) {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
        CheckRowModel list;
        list.AddTextRow(QStringLiteral("left over"));
        QElapsedTimer clock;
        clock.start();
        ListRemovableDrives(list);
        EXPECT_EQ(list.Count(), 0) << address;
        EXPECT_EQ(DriveRoot('D'), std::nullopt) << address;
        EXPECT_LT(clock.elapsed(), 3000) << address;
    }
}
