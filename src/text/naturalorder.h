#pragma once
#include <QCollator>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// Orders entry names the way a file manager shows them: letter case folded, runs of digits
// compared by value ("2" before "10"), Chinese by the zh_CN collation; names that are not
// valid UTF-8 come after all others, by their bytes. Names that compare equal (such as
// "A.mp3" and "a.mp3") are ordered by their bytes, so the order never depends on the disk.
//
// The collator works from ICU's own data, whatever the process locale is and whether or not
// the system has locales installed. Not thread-safe: use one per thread.
class NaturalOrder {
  public:
    NaturalOrder();

    // The positions of names in natural order.
    std::vector<uint32_t> Order(const std::vector<std::string_view>& names) const;

  private:
    int CompareAscii(std::string_view a, std::string_view b) const;

    QCollator collator_;
    // The primary weight of every printable ASCII character, as the collator ranks them: lets
    // names made only of these be compared without building a collation key.
    std::array<uint8_t, 128> rank_{};
};
