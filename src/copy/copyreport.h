#pragma once
#include <QByteArray>
#include <QChar>

#include <vector>

#include "fs/copyfailure.h"

// What a copy did at each destination, as plain values: the window words them.

struct NotCopied {
    QByteArray source;
    QByteArray target;
    Failure failure;
};

// A file skipped because its target name was taken by another file of this same copy.
struct Namesake {
    QByteArray source;
    QByteArray target;
    QByteArray writtenFrom;  // the source that took the name
};

struct DestinationReport {
    QChar letter;     // the drive's letter; null for a category folder
    QByteArray root;  // the drive's mount point or the category folder
    int copied = 0;
    int present = 0;  // skipped: the name was already taken
    std::vector<NotCopied> failed;
    std::vector<Namesake> namesakes;
};

struct CopyReport {
    std::vector<DestinationReport> destinations;
    bool stopped = false;

    int Copied() const;
    int Failed() const;
};
