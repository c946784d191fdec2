#pragma once
#include <QByteArray>
#include <QChar>

#include <optional>
#include <vector>

#include "copy/copyplan.h"
#include "fs/fskind.h"
#include "text/safename.h"

// One place a copy writes to: a drive (each file into the folder named after its
// extension) or the category folder.
struct Destination {
    QChar letter;                         // null for a category folder
    QByteArray root;                      // empty: no category folder was chosen
    std::optional<RemovableDrive> drive;  // checked to be the same device before each file
    FileSystemKind kind = FileSystemKind::Posix;
};

// The plan's destinations, in list order, with their file system kinds.
std::vector<Destination> DestinationsOf(const CopyPlan& plan);

// Where a file goes at a destination: the folder, and its name there.
struct TargetPath {
    QByteArray folder;  // its full path
    QByteArray name;
    QByteArray below;  // the folder's name below the destination's root; empty: the root itself
};

// A name as a file system of that kind takes it (see SafeEntryName).
QByteArray NameOn(FileSystemKind kind, const QByteArray& name);
// What two names of that file system compare as: FAT, exFAT and NTFS ignore case. A name that
// is not UTF-8 is kept as its bytes, so two such names never pass for one.
QByteArray NameKey(FileSystemKind kind, const QByteArray& name);

// A destination whose free space is less than the files not already there need.
struct Shortage {
    QChar letter;
    QByteArray root;
    qint64 needed = 0;
    qint64 available = 0;
};
std::vector<Shortage> Shortages(const CopyPlan& plan, const std::vector<Destination>& destinations);
