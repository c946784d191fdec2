/*
 * Table tests check that FormatSize gives fixed-width text and changes unit only once a value
 * passes 1024 of the smaller unit. They also check that InUnits rounds in the asked direction at
 * the last decimal shown.
 */
#include <gtest/gtest.h>

#include "window/bytetext.h"

namespace {
struct SizeCase {
    double bytes;
    const char* text;
};

class FormatSizeTable : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FormatSizeTable, GivesTheFixedWidthText) {
    EXPECT_EQ(FormatSize(GetParam().bytes).toStdString(), GetParam().text);
}

// 1024 bytes stays "1024 B" while 1025 becomes "1.00 K", because the switch happens only above
// 1024. For the same reason 1048576 reads "1024.00 K" rather than "1.00 M".
INSTANTIATE_TEST_SUITE_P(Units, FormatSizeTable,
                         ::testing::Values(SizeCase{0, "      0 B   "}, SizeCase{512, "    512 B   "},
                                           SizeCase{1024, "   1024 B   "}, SizeCase{1025, "   1.00 K   "},
                                           SizeCase{1536, "   1.50 K   "}, SizeCase{1048576, "1024.00 K   "},
                                           SizeCase{5242880, "   5.00 M   "}, SizeCase{1073741824, "1024.00 M   "},
                                           SizeCase{1610612736, "   1.50 G   "},
                                           // A longer core keeps every digit instead of losing the first.
                                           SizeCase{10.0 * 1024 * 1024 * 1024 * 1024, "10240.00 G   "}));

TEST(FormatSize, IsTwelveCharactersUpToNineCharacterCores) {
    // Values from 0 up to 9999.99 of their unit all come out exactly twelve characters wide.
    for (double bytes : {0.0, 999.0, 1023.99 * 1024, 9999.99 * 1073741824.0})
        EXPECT_EQ(FormatSize(bytes).size(), 12) << bytes;
}

// Rounded at the last decimal as asked: a need never reads smaller, nor room larger, than it is.
TEST(InUnits, RoundsAtTheLastDecimalShown) {
    const double gib = 1073741824.0;
    const struct {
        double bytes;
        ByteUnit unit;
        int decimals;
        Rounding rounding;
        const char* text;
    } cases[] = {
        {1.5 * gib, ByteUnit::G, 2, Rounding::Nearest, "1.50"},
        {1, ByteUnit::G, 2, Rounding::Up, "0.01"},
        {gib - 1, ByteUnit::G, 2, Rounding::Down, "0.99"},
        {gib, ByteUnit::G, 2, Rounding::Up, "1.00"},
        {1, ByteUnit::M, 1, Rounding::Up, "0.1"},
        {0, ByteUnit::M, 1, Rounding::Up, "0.0"},
        {3 * 1048576.0, ByteUnit::M, 2, Rounding::Nearest, "3.00"},
    };
    // One byte rounded up to two decimals of G gives "0.01", and gib-1 rounded down stays "0.99",
    // so a need is never shown smaller and room never larger.
    for (const auto& c : cases) EXPECT_EQ(InUnits(c.bytes, c.unit, c.decimals, c.rounding).toStdString(), c.text);
}

}  // namespace
