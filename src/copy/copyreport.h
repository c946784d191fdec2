#pragma once
#include <QByteArray>
#include <QChar>
#include <QString>

#include <vector>

#include "fs/copyfailure.h"

// What a copy did at each destination, as plain values: the window words them.

struct NotCopied {
    QByteArray source;
    QByteArray target;
    Failure failure;
};

// A file written under another name than its own.
struct Renamed {
    QByteArray source;
    QByteArray target;
    bool refusedCharacter = false;   // its name holds characters the file system refuses
    QByteArray sameNameAs;           // the file of this copy that took its name; empty when none did
    bool nameOnDestination = false;  // another file had its name on the destination before the copy
};

// A file with the name and the bytes of another file of this copy: written once, as that one.
struct Duplicate {
    QByteArray source;
    QByteArray target;
    QByteArray writtenFrom;  // the file written
};

// A file the destination held before the copy, under its own name or a numbered one (written
// by an earlier run of the same copy): left alone.
struct AlreadyThere {
    QByteArray source;
    QByteArray target;
};

// A folder that took copied files, with how many.
struct FolderFilled {
    QByteArray folder;  // below the root
    int files = 0;
};

// Each file of the plan ends in one of copied, present, duplicates and failed (unless the copy
// was stopped first); renamed tells which of the copied got another name.
struct DestinationReport {
    QChar letter;     // the drive's letter; null for a category folder
    QByteArray root;  // the drive's mount point or the category folder
    QString label;    // the drive's file system label; empty for a category folder
    int copied = 0;
    int verified = 0;  // of the copied, those read back from the device and found the same
    // A file read right when it was written read back other bytes at the end, or read back
    // another file's: the stick holds less than it claims and overwrites earlier data.
    bool counterfeit = false;
    std::vector<NotCopied> failed;
    std::vector<AlreadyThere> present;
    std::vector<Duplicate> duplicates;
    std::vector<Renamed> renamed;
    // On a drive whose files fill folders in turn or go into album folders: the folders that took
    // the copied files, in the order first taken.
    std::vector<FolderFilled> folders;
    qint64 cleared = 0;    // bytes of temporaries an interrupted copy had left there, removed first
    bool stopped = false;  // the copy was stopped before every file of the plan was tried
};

struct CopyReport {
    std::vector<DestinationReport> destinations;
    bool stopped = false;
    int converted = 0;      // sources written as MP3s, however many destinations got them
    int convertedAnew = 0;  // of those, the ones converted now rather than found in the cache

    int Copied() const;
    int Failed() const;
};
