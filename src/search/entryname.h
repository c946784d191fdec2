#pragma once
#include <string_view>

// The name a folder entry is searched under: the raw name field cut at its first NUL.
// Names are otherwise used exactly as they are on disk.
std::string_view NormaliseEntryName(std::string_view raw);

// The folders Windows keeps on a stick for itself: "$RECYCLE.BIN" and "RECYCLER" (the files
// deleted there, renamed, such as "$R0AB12.mp3") and "System Volume Information". A search
// never enters them, whatever the case of the name and at any depth: the deleted songs must
// not come back onto the next stick, and a stick copied whole into a folder brings them along.
bool IsWindowsOwnFolder(std::string_view name);
