#pragma once

class CheckRowModel;

// Fills list with one row per category folder: its name as shown, holding its native name.
void ShowCategoryFolders(CheckRowModel& list);
