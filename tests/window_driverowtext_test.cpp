#include <gtest/gtest.h>

#include "support/qtprint.h"
#include "window/driverowtext.h"

namespace {
DriveSpace Clusters(uint64_t freeClusters, uint64_t totalClusters, uint64_t sectors = 8, uint64_t bytes = 512) {
    return DriveSpace{sectors * bytes, freeClusters, totalClusters};
}
constexpr uint64_t kMiB = 1048576;
}  // namespace

TEST(DriveRowTextTest, FreeInMebibytesUpTo1024ThenGibibytesAndTotalInGibibytes) {
    struct Case {
        char letter;
        std::optional<DriveSpace> space;
        const char* row;
        bool responding = true;
    };
    const Case cases[] = {
        {'E', Clusters(922747, 1952973), "E:\\(3.52G / 7.45G)"},                  // 3.52 GiB free of 7.45 GiB
        {'F', Clusters(99994, 487588), "F:\\(391M / 1.86G)"},                     // 390.6 MiB free of 1.86 GiB
        {'G', Clusters(262144, 2097152), "G:\\(1024M / 8.00G)"},                  // exactly 1024 MiB free
        {'G', Clusters(262400, 2097152), "G:\\(1.00G / 8.00G)"},                  // 1025 MiB free
        {'H', Clusters(1024 * kMiB + kMiB / 2, 0, 1, 1), "H:\\(1024M / 0.00G)"},  // 1024.5 rounds to even
        {'H', Clusters(2 * kMiB + kMiB / 2, 0, 1, 1), "H:\\(2M / 0.00G)"},
        {'H', Clusters(3 * kMiB + kMiB / 2, 0, 1, 1), "H:\\(4M / 0.00G)"},
        {'Z', Clusters(402653184, 536870912), "Z:\\(1536.00G / 2048.00G)"},  // 1.5 TiB of 2 TiB
        {'D', Clusters(0, 1952973), "D:\\(0M / 7.45G)"},
        {'E', std::nullopt, "E:\\(0M / 0.00G)"},     // space could not be read: still a row
        {'F', std::nullopt, "F:\\(无响应)", false},  // its file system did not answer in time
    };
    for (const Case& c : cases) {
        RemovableDrive drive;
        drive.letter = QChar(c.letter);
        drive.space = c.space;
        drive.responding = c.responding;
        EXPECT_EQ(DriveRowText(drive), QString::fromUtf8(c.row)) << c.row;
    }
}
