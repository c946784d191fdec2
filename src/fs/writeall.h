#pragma once
#include <cstddef>

// Writes every byte, going on after short writes and interruptions; 0, or the errno of the
// failure. A write that takes nothing counts as a full disk.
int WriteAll(int fd, const char* data, size_t size);
