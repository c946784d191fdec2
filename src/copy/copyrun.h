#pragma once
#include <QByteArray>

#include <functional>

#include "copy/copyplan.h"

// What the copy tells the window as it goes.
struct CopyHooks {
    std::function<void()> yield;                                      // before each drive target
    std::function<void(const QByteArray& target)> status;             // the drive target being written
    std::function<void(qint64 copiedBytes, int filesDone)> progress;  // after each file
};

// Copies every file of the plan to its destinations, never replacing anything there.
// Returns how many copies could not be written (one per file and target).
int RunCopy(const CopyPlan& plan, const CopyHooks& hooks);
