#pragma once
#include <QByteArray>

#include <vector>

#include "copy/copyplan.h"
#include "fs/fskind.h"

// Each file's album folder at a drive's root, as a file system of that kind takes the name: the
// folder it was found in, or the searched root's own name for a file found right in a root. Two
// folders of one name from different places (as the file system compares names) are told apart
// in the order first met: "名称", "名称 (2)", "名称 (3)".
std::vector<QByteArray> AlbumFolders(const CopyPlan& plan, FileSystemKind kind);
