#pragma once
#include <QByteArray>
#include <optional>

// The file system each added folder was taken in on, kept in a hidden file beside the categories
// (the links themselves can hold nothing but where they lead). An added folder the file does not
// name, as every one taken in before it existed, is taken to be on the file system it is on when
// next seen; its links keep working either way.

// The name of that file in the program folder.
inline constexpr char kAddedRecordName[] = ".tarn-folders";

std::optional<QByteArray> RecordedFileSystem(const QByteArray& name);
// Whether it was written; the file is replaced whole, never left half-written.
bool RecordFileSystem(const QByteArray& name, const QByteArray& fileSystem);
void ForgetFileSystem(const QByteArray& name);
