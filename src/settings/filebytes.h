#pragma once
#include <QByteArray>

#include <expected>

// Whole-file reads and replacements for the settings file, in native paths.

// Why a file's bytes were not read.
enum class NotRead { Absent, Unreadable };

// Reads a regular file of at most maxBytes: its bytes, or why not. A larger file, a folder, a
// pipe or a device counts as unreadable: reading it whole could hang or exhaust memory.
std::expected<QByteArray, NotRead> ReadBoundedFile(const QByteArray& path, qint64 maxBytes);

// Replaces path with bytes so that no reader ever sees a half-written file: a temporary file
// beside it is written, flushed to the device and renamed over it. An existing file's permission
// bits are kept and a symbolic link is written through to its target. On any failure it leaves
// the temporary file removed and the old file untouched: the errno of the step that failed,
// 0 when the file was replaced.
int ReplaceFileAtomically(const QByteArray& path, const QByteArray& bytes);
