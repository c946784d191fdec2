#pragma once

// Why a file could not be written to its target. The kind is what the user is told; the
// errno is kept for the log and for the system's own text where no kind fits.
enum class FailKind {
    None,
    DiskFull,
    ReadOnly,
    DriveGone,
    TooLargeForFat32,
    SourceUnreadable,
    SourceChanged,
    NameTooLong,
    NoRoom,    // not tried: larger than the room a drive that reported itself full has left
    Mismatch,  // read back from the device, the file differs from what was read from its source
    // Once named, the file was replaced or rewritten by another program: it is left as it is.
    ChangedElsewhere,
    StagingNotFolder,  // "<root>/.tarn-staging" is a file, a link or anything but Tarn's folder
    NameRefused,       // the file system would not take the file's name
    Unconvertible,     // to be written as MP3, but its audio could not be decoded
    Other,
};

struct Failure {
    FailKind kind = FailKind::None;
    int error = 0;  // errno, 0 when the failure was found without a system call failing

    explicit operator bool() const { return kind != FailKind::None; }
};

// A failure of a call that wrote to or looked up the target side.
Failure TargetFailure(int error);
// A failure of the call that gave a written file its name: on a writable file system, a
// refusal that is not about space or the device is about the name.
Failure NamingFailure(int error);
// A failure of a call that opened or read the source.
Failure SourceFailure(int error);
// The kind in words, for logs.
const char* FailKindName(FailKind kind);
