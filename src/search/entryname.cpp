/*
 * Cuts raw entry names at their first NUL and recognises the folders Windows keeps for itself,
 * comparing names with ASCII-only case folding.
 */
#include "search/entryname.h"

std::string_view NormaliseEntryName(std::string_view raw) {
    const size_t nul = raw.find('\0');
    return nul == std::string_view::npos ? raw : raw.substr(0, nul);
}

namespace {
// Only A to Z are folded, so non-ASCII bytes must match exactly, and names of different lengths
// fail at once.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}
}  // namespace

bool IsWindowsOwnFolder(std::string_view name) {
    return SameIgnoringCase(name, "$recycle.bin") || SameIgnoringCase(name, "recycler") ||
           SameIgnoringCase(name, "system volume information");
}
