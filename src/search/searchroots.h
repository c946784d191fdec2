#pragma once
#include <QByteArray>
#include <QList>
#include <optional>

#include "window/checkrowmodel.h"

// What the rows of the source list stand for.
enum class SourceKind { CategoryFolders, RemovableDrives, Nothing };

// The root text of source row i: with drives, the drive text ("E:", the row's first two
// characters); otherwise a category folder's own name bytes, or the row's text.
QByteArray SourceRootOf(const CheckRowModel& rows, int i, SourceKind kind);

// The root texts of every ticked row, in row order; each is searched as itself.
QList<QByteArray> TickedSourceRoots(const CheckRowModel& rows, SourceKind kind);

// The folder a root text stands for at search time, by the source kind chosen then:
// a category folder below the program folder, or the mount point of a drive letter.
// nullopt when it stands for no folder (a drive that is gone, a root that is no plain name).
std::optional<QByteArray> RootFolder(SourceKind kind, const QByteArray& root);
