#pragma once

class CheckRowModel;

// Fills list with one row per category folder: its name as shown, holding its native name.
// With none, the list says how to make or add one.
void ShowCategoryFolders(CheckRowModel& list);
