/*
 * Sorts entry names into file-manager order with a zh_CN collator in numeric, case-insensitive
 * mode. The constructor ranks each printable ASCII character by that collator once. When every
 * name is printable ASCII, Order compares names through these ranks and digit-run values instead
 * of building sort keys. Names that are not valid UTF-8 go last, and ties fall back to byte order,
 * so only identical names compare equal.
 */
#include "text/naturalorder.h"

#include <QCollatorSortKey>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <numeric>
#include <optional>

namespace {
constexpr char kFirstPrintable = 0x20;
constexpr char kLastPrintable = 0x7e;

enum class Kind { Ascii, Utf8, Bytes };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

Kind KindOf(std::string_view name) {
    // Only names made entirely of printable ASCII take the rank path; a tab or any byte above 0x7e
    // sends the name to the UTF-8 check.
    if (std::all_of(name.begin(), name.end(), [](char c) { return c >= kFirstPrintable && c <= kLastPrintable; }))
        return Kind::Ascii;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(QByteArrayView(name.data(), qsizetype(name.size())));
    return utf8.hasError() ? Kind::Bytes : Kind::Utf8;
}

// The run of digits starting at i, without its leading zeros; i moves past the run.
std::string_view DigitRun(std::string_view s, size_t& i) {
    const size_t start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    size_t first = start;
    while (first + 1 < i && s[first] == '0') ++first;
    return s.substr(first, i - first);
}

int CompareNumbers(std::string_view a, std::string_view b) {
    // With zeros stripped, a longer run is the larger number, so "10" beats "9" on length alone;
    // runs of equal length compare digit by digit.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareBytes(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
}  // namespace

NaturalOrder::NaturalOrder() : collator_(QLocale(QLocale::Chinese, QLocale::China)) {
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<char> chars;
    for (char c = kFirstPrintable; c <= kLastPrintable; ++c) chars.push_back(c);
    const auto compare = [this](char a, char b) { return collator_.compare(QString(QChar(a)), QString(QChar(b))); };
    // After sorting by the collator, neighbours the collator calls equal share a rank; since case
    // is ignored, "a" and "A" get the same rank.
    std::stable_sort(chars.begin(), chars.end(), [&](char a, char b) { return compare(a, b) < 0; });
    uint8_t rank = 0;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i > 0 && compare(chars[i - 1], chars[i]) != 0) ++rank;
        rank_[size_t(chars[i])] = rank;
    }
}

// What the collator answers for two printable ASCII names, letter case aside.
int NaturalOrder::CompareAscii(std::string_view a, std::string_view b) const {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // When both sides are at digits, whole runs compare by value, so "a2" comes before
            // "a10"; equal values such as "01" and "1" move on past both runs.
            if (const int c = CompareNumbers(DigitRun(a, i), DigitRun(b, j))) return c;
            continue;
        }
        const uint8_t ra = rank_[size_t(a[i++])], rb = rank_[size_t(b[j++])];
        if (ra != rb) return ra < rb ? -1 : 1;
    }
    // When one name is a prefix of the other by rank, the shorter name comes first.
    if (i < a.size()) return 1;
    return j < b.size() ? -1 : 0;
}

std::vector<uint32_t> NaturalOrder::Order(const std::vector<std::string_view>& names) const {
    std::vector<uint32_t> order(names.size());
    std::iota(order.begin(), order.end(), 0u);
    if (names.size() < 2) return order;
    std::vector<Kind> kinds(names.size());
    std::transform(names.begin(), names.end(), kinds.begin(), KindOf);
    // Collation keys only when a name needs them; then every valid name gets one, so all are
    // compared alike.
    std::vector<std::optional<QCollatorSortKey>> keys;
    if (std::find(kinds.begin(), kinds.end(), Kind::Utf8) != kinds.end()) {
        keys.resize(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            if (kinds[i] != Kind::Bytes)
                keys[i].emplace(collator_.sortKey(QString::fromUtf8(names[i].data(), qsizetype(names[i].size()))));
    }
    const auto compare = [&](uint32_t a, uint32_t b) {
        const bool badA = kinds[a] == Kind::Bytes, badB = kinds[b] == Kind::Bytes;
        // When exactly one name is not UTF-8, that name sorts after the other: a is less exactly
        // when b is the bad one.
        if (badA != badB) return badB;
        int c = 0;
        if (!badA) c = keys.empty() ? CompareAscii(names[a], names[b]) : keys[a]->compare(*keys[b]);
        // Two names that are not UTF-8 get no collator comparison (c stays 0), so they are ordered
        // by their bytes alone.
        if (c == 0) c = CompareBytes(names[a], names[b]);
        return c < 0;
    };
    std::sort(order.begin(), order.end(), compare);
    return order;
}
