#pragma once
#include <string_view>

// The name a folder entry is searched under: the raw name field cut at its first NUL.
// Names are otherwise used exactly as they are on disk.
std::string_view NormaliseEntryName(std::string_view raw);
