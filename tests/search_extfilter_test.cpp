/*
 * Tests that BuildExtFilter joins ticked captions into ".ext&" pieces in their given order. It
 * also tests that an ExtMatcher built from such a string matches a name only by its last suffix,
 * ignoring case and working on raw bytes.
 */
#include <gtest/gtest.h>

#include "search/extfilter.h"

namespace {
TEST(ExtFilter, JoinsTickedCaptionsInOrder) {
    EXPECT_EQ(BuildExtFilter({}), QString());
    EXPECT_EQ(BuildExtFilter({"mp3", "avi"}), QStringLiteral(".mp3&.avi&"));
    // An empty caption still gives a piece, ".&", which later matches names that end in a dot.
    EXPECT_EQ(BuildExtFilter({""}), QStringLiteral(".&"));
}

struct MatchCase {
    const char* filter;
    const char* name;
    bool matches;
};

// Each MatchCase in the Names list runs as its own parameterised test.
class ExtMatchTable : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ExtMatchTable, FollowsTheLastSuffix) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(ExtMatcher(QString::fromUtf8(c.filter)).Matches(QByteArray(c.name)), c.matches)
        << c.filter << " / " << c.name;
}

// The whole suffix after the last dot must equal one listed piece. So ".rmvb&" does not match
// "film.rm", "a.mp3.txt" fails on "txt", and an empty filter matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Names, ExtMatchTable,
    ::testing::Values(MatchCase{".mp3&", "Song.MP3", true}, MatchCase{".mp3&", "song.mp3x", false},
                      MatchCase{".mp3&", "a.b.mp3", true}, MatchCase{".mp3&", "a.mp3.txt", false},
                      MatchCase{".mp3&", "song.p3", false}, MatchCase{".mp3&.avi&", "clip.AvI", true},
                      MatchCase{".rm&.rmvb&", "film.rmvb", true}, MatchCase{".rmvb&", "film.rm", false},
                      MatchCase{".&", "ends with dot.", true}, MatchCase{".&", "a.mp3", false},
                      MatchCase{"", "a.mp3", false}, MatchCase{".mp3&", "noextension", false},
                      // Letters beyond ASCII compare without case too; names need not be UTF-8.
                      MatchCase{".flÄc&", "x.FLäC", true}, MatchCase{".mp3&", "\xff\xfe.mp3", true},
                      MatchCase{".mp3&", "a.\xff", false}));

// A 200-byte suffix is longer than the buffer the test name speaks of. The upper-case name must
// still match, and one extra letter must make it fail.
TEST(ExtMatcher, HandlesSuffixesLongerThanItsBuffer) {
    const QByteArray ext(200, 'x');
    ExtMatcher matcher(QStringLiteral(".") + QString::fromLatin1(ext) + QStringLiteral("&"));
    EXPECT_TRUE(matcher.Matches("name." + ext.toUpper()));
    EXPECT_FALSE(matcher.Matches("name." + ext + "y"));
}
}  // namespace
