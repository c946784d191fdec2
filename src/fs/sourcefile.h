#pragma once
#include <sys/stat.h>
#include <QByteArray>

#include <expected>

#include "fs/copyfailure.h"
#include "fs/fd.h"

// A file to copy, with the size it had when it was found.
struct SourceFile {
    QByteArray path;
    qint64 bytes = 0;
};

// A source opened to be read, and what it was when opened.
struct OpenedSource {
    Fd fd;
    struct stat info = {};
};

// Opens a source as it was found: never through a link put in its place, never blocking on a
// pipe or device there, a regular file of the size it was found with (else SourceChanged).
std::expected<OpenedSource, Failure> OpenSource(const SourceFile& source);

// The source is still the size and age it had when opened, after its bytes were read.
bool Unchanged(const OpenedSource& source);
