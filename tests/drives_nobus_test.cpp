#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "drives/drives.h"
#include "support/listdrives.h"

// This binary never starts the stand-in service: the system bus is not there at all.
TEST(NoSystemBusTest, NoDrivesAreListedAndNothingWaits) {
    const char* addresses[] = {"unix:path=/nonexistent/tarn-no-bus", "not an address", "tcp:host=127.0.0.1,port=1"};
    for (const char* address : addresses) {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(RemovableDrives().isEmpty()) << address;
        EXPECT_LT(clock.elapsed(), 3000) << address;
    }
}
