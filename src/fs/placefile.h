#pragma once
#include <QByteArray>

#include "fs/copyroot.h"

// Giving a written file its name, never replacing anything of that name.
enum class Placed { Done, Taken, Failed };

struct Placing {
    Placed placed = Placed::Failed;
    int error = 0;  // when Failed
};

// Moves a temporary from the staging folder into its folder under its name, the way the
// root's mount offers (learnt on the first refusal). Taken leaves the temporary where it was.
Placing MoveInto(const CopyRoot& root, int staging, const QByteArray& temp, int folder, const QByteArray& name);

// Links a file written nameless (O_TMPFILE) into its folder under its name.
Placing LinkTmpFile(int file, int folder, const QByteArray& name);
