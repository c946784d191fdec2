/*
 * Checks NaturalOrder, which returns an index permutation instead of sorting in place. Digit runs
 * compare by value, while case and leading zeros only break ties; Chinese sorts by pinyin, and
 * bytes that are not UTF-8 come last. Sorted maps the returned indices back onto the names, and
 * Shuffled feeds each expected order in several permutations, so a result that merely echoes its
 * input cannot pass.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/naturalorder.h"

namespace {
// The views point into names, which lives for the whole call, so the indices Order returns pick
// strings from the same vector the views were built on.
std::vector<std::string> Sorted(const NaturalOrder& natural, std::vector<std::string> names) {
    std::vector<std::string_view> views(names.begin(), names.end());
    std::vector<std::string> sorted;
    for (uint32_t i : natural.Order(views)) sorted.push_back(names[i]);
    return sorted;
}

std::vector<std::string> Shuffled(std::vector<std::string> names, unsigned seed) {
    // A fixed seed makes each shuffle repeat exactly, so a failure shows the same input on every
    // run.
    std::shuffle(names.begin(), names.end(), std::mt19937(seed));
    return names;
}
}  // namespace

TEST(NaturalOrder, ListsNamesAsAFileManagerShowsThem) {
    const struct {
        const char* what;
        std::vector<std::string> order;
    } cases[] = {
        {"digit runs by value", {"1.mp3", "2.mp3", "10.mp3", "100.mp3"}},
        {"runs inside names", {"track 2.mp3", "track 9.mp3", "track 10.mp3", "track 10b.mp3", "track 11.mp3"}},
        {"several runs", {"x2y10", "x10y2", "x10y10"}},
        {"leading zeros do not count", {"01 七里香.mp3", "1 晴天.mp3", "2 稻香.mp3", "002 晴天.mp3", "02 晴天.mp3"}},
        {"equal values, then bytes", {"01 a.mp3", "1 a.mp3", "1 b.mp3", "001 c.mp3"}},
        {"case folded, bytes break the tie", {"A.mp3", "a.mp3", "B.mp3", "b.mp3", "Zebra.mp3", "zoo.mp3"}},
        {"Chinese by pinyin", {"阿.mp3", "稻香.mp3", "七里香.mp3", "晴天.mp3", "稚.mp3"}},
        {"digits, then Chinese, then Latin", {"9.mp3", "10.mp3", "歌.mp3", "a.mp3"}},
        {"punctuation before digits", {"_x.mp3", "-x.mp3", "(1).mp3", "1.mp3"}},
        {"not UTF-8 after all others, by bytes",
         {"周杰伦.mp3", "a.mp3", "zz.mp3", "\x80.mp3", "\xc4\xe3\xba\xc3.mp3", "\xd6\xdc.mp3", "\xff.mp3"}},
    };
    const NaturalOrder natural;
    for (const auto& c : cases) {
        for (unsigned seed = 0; seed < 3; ++seed)
            EXPECT_EQ(Sorted(natural, Shuffled(c.order, seed)), c.order) << c.what;
    }
}

TEST(NaturalOrder, DoesNotDependOnTheProcessLocale) {
    const std::vector<std::string> order{"2 稻香.mp3", "10 七里香.mp3", "阿.mp3", "晴天.mp3", "Ä.mp3", "b.mp3"};
    // The default locale is German before the NaturalOrder is built, so any use of the default
    // locale would move Ä or the pinyin names; afterwards it is set to the C locale so later tests
    // do not inherit German.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const NaturalOrder natural;
    EXPECT_EQ(Sorted(natural, Shuffled(order, 7)), order);
    QLocale::setDefault(QLocale::c());
}

// Plain ASCII names are compared without collation keys; the order must be the one the
// collator gives, or names would sort differently in a folder that also holds a Chinese name.
TEST(NaturalOrder, AsciiNamesSortAsTheCollatorSortsThem) {
    std::mt19937 random(42);
    const std::string alphabet = "0123456789aAbBzZ .-_()~!+09";
    std::vector<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        std::string name;
        // random() % 8 gives 0 to 7, so names are 1 to 8 characters long.
        const int length = 1 + int(random() % 8);
        for (int k = 0; k < length; ++k) name += alphabet[random() % alphabet.size()];
        names.push_back(name);
    }
    const NaturalOrder natural;
    const std::vector<std::string> fast = Sorted(natural, names);
    names.push_back("歌");  // one name that needs the collator makes every name use its keys
    std::vector<std::string> collated = Sorted(natural, names);
    // Only the added name is removed, which leaves the 2000 random names in the collator's order
    // to compare with the fast path.
    collated.erase(std::find(collated.begin(), collated.end(), "歌"));
    EXPECT_EQ(fast, collated);
}
