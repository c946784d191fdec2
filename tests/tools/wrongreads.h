#pragma once
// Files a failing stick reads back wrong: a read of a chosen range of a chosen file returns
// other bytes than were written there (each byte's bits inverted), while what was written is
// kept as it was.
#include <sys/types.h>

#include <cstddef>

// Adds a rule from "FROM:BYTES:GLOB": the file's bytes from offset FROM, BYTES of them (-1:
// to the end), read wrong. A GLOB holding "/" is matched against the file's path from the
// stick's root ("mp3/*.mp3"), one without against its name alone ("b*.mp3"); false when the
// text is not such a rule.
bool AddWrongReads(const char* rule);
bool AnyWrongReads();
// Spoils what was read of the file at path (as the FUSE layer gives it, "/mp3/a.mp3"), from
// offset, size bytes, where a rule covers it.
void SpoilRead(const char* path, off_t offset, char* buffer, size_t size);
// Whether a glob as a rule takes it names the file at path ("/mp3/a.mp3").
bool MatchesGlob(const char* glob, const char* path);
