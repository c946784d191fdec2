#pragma once
// The slow stick's journal: one line for each request that changes or reads a file, or flushes
// one, so that a test can see what reached the stick, in the order it did.
//
// A line holds six tab-separated fields:  op  path  to  offset  bytes  result
//   op      create, mkdir, write, read, flush, release, fsync, fdatasync, fsyncdir, rename,
//           link, unlink, rmdir, truncate
//   path    as on the stick from its root ("/mp3/a.mp3"); tab, newline and backslash written
//           as \t, \n and \\ so that any name fits on one line
//   to      rename and link: the new name; else empty
//   offset  write, read: where; truncate: the new size; else -1
//   bytes   write, read: the bytes asked for; else -1
//   result  write, read: the bytes done, or -errno; else 0 or -errno
#include <sys/types.h>

#include <cstdint>

// Opens the journal file for appending; false when it cannot be opened. Without a call, or
// after a failed one, Note does nothing.
bool OpenJournal(const char* path);
void Note(const char* op, const char* path, int64_t result, const char* to = nullptr, int64_t offset = -1,
          int64_t bytes = -1);
