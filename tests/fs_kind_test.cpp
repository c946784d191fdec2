/*
 * Checks that FileSystemKindOf sorts a udisks type into a kind without looking at the path, and
 * that an empty type makes it ask the file system mounted at the path.
 */
#include <gtest/gtest.h>

#include "fs/fskind.h"
#include "support/filefixtures.h"
#include "support/tempfolder.h"

namespace {

TEST(FileSystemKindOf, UdisksTypeFirstThenTheKernel) {
    TempFolder temp;
    const struct {
        QByteArray idType;
        FileSystemKind kind;
    } cases[] = {
        {"vfat", FileSystemKind::Fat32},
        {"exfat", FileSystemKind::OtherWindows},
        {"ntfs", FileSystemKind::OtherWindows},
        {"ext4", FileSystemKind::Posix},
    };
    for (const auto& c : cases) EXPECT_EQ(FileSystemKindOf(temp.Path(), c.idType), c.kind) << c.idType.constData();
    temp.MakeFolder("stick");
    // A tmpfs of one mebibyte gives the kernel a known answer; without the right to mount it, the
    // last check is skipped.
    TmpfsMount stick(temp.Join("stick"), "size=1m");
    if (!stick.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    EXPECT_EQ(FileSystemKindOf(temp.Join("stick"), ""), FileSystemKind::Posix);
}

}  // namespace
