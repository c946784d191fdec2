#pragma once

class CheckRowModel;

// Fills list with one row per category folder: its name as shown (and whether it can be used
// now), holding its native name. With none, the list says how to make or add one. Never waits
// long on a file system that does not answer.
void ShowCategoryFolders(CheckRowModel& list);
