#pragma once
#include <QByteArray>
#include <QChar>
#include <sys/types.h>

#include <optional>
#include <vector>

class CheckRowModel;

// What one copy works from, taken when it starts: later ticks, searches or drive changes
// handled while it runs cannot change it.
struct CopyFile {
    QByteArray path;  // native full path
    double bytes = 0;
};

struct CopyDrive {
    QChar letter;
    std::optional<QByteArray> root;  // its mount point then; nullopt when the letter did not resolve
    dev_t device = 0;                // the device mounted there then
};

struct CopyPlan {
    std::vector<CopyFile> files;
    double totalBytes = 0;
    bool toFolder = false;
    std::optional<QByteArray> folder;  // the category folder; nullopt when no destination row is current
    std::vector<CopyDrive> drives;     // the ticked drives, in list order
};

// The ticked found rows, and either the current row's category folder or the ticked drives.
CopyPlan TakeCopyPlan(const CheckRowModel& found, bool toFolder, const CheckRowModel& destinations,
                      int currentDestination);
