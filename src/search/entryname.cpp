#include "search/entryname.h"

std::string_view NormaliseEntryName(std::string_view raw) {
    const size_t nul = raw.find('\0');
    return nul == std::string_view::npos ? raw : raw.substr(0, nul);
}
