#pragma once

class CheckRowModel;

// Fills list with one row per category folder: its name as shown, holding its native name.
void ShowCategoryFolders(CheckRowModel& list);

// Fills list with one row per removable drive mounted now, in letter order, each holding the
// drive it was made from.
void ShowRemovableDrives(CheckRowModel& list);
