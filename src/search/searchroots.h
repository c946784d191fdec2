#pragma once
#include <QByteArray>
#include <optional>

#include "drives/drives.h"

// What the rows of the source list stand for.
enum class SourceKind { CategoryFolders, RemovableDrives, Nothing };

// A ticked source: a category folder's name, or a drive with its text ("E:"). Each is searched as itself.
struct SourceRoot {
    QByteArray name;                      // category folder name bytes, or "E:" for a drive
    std::optional<RemovableDrive> drive;  // the drive a drive row was made from
};

// The folder a root stands for at search time, by the source kind chosen then: a category folder
// (an added one where it is, not through its link), or the mount point of the drive. nullopt when it stands for no
// folder (a drive root searched as a category folder name that is no plain name, a folder root searched as a drive).
std::optional<QByteArray> RootFolder(SourceKind kind, const SourceRoot& root);
