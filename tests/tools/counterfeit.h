#pragma once
// A counterfeit stick: it takes every write while it really holds only a few bytes. Modelled as
// a device of that many bytes onto which the data written is laid out in the order it comes,
// going round to the start when the end is reached; a file's bytes are read from where they
// were laid, so a file written early reads back as the data of later ones once the device has
// gone round. The backing folder keeps what was written, as the stick's table of files does.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// 0: an honest stick (the default); the other calls then do nothing.
bool SetRealCapacity(uint64_t bytes);
bool Counterfeit();
// These bytes of a file were written: lay them at the device's next free place.
void LayDown(ino_t file, off_t offset, const char* data, size_t size);
// What was read of the file from its backing becomes what the device now holds at the places
// those bytes were laid (bytes never laid, as those of files already there, stay as read).
void ReadBack(ino_t file, off_t offset, char* buffer, size_t size);
// The file is made anew (its inode may be one reused) or cut to this size.
void Forget(ino_t file);
void Cut(ino_t file, off_t size);
