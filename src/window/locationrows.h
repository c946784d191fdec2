#pragma once
#include <QList>

#include "categories/categoryfolders.h"

class CheckRowModel;

// Fills list with one row per category folder: its name as shown (and whether it can be used
// now), holding its native name. With none, the list says how to make or add one. Never waits
// long on a file system that does not answer.
void ShowCategoryFolders(CheckRowModel& list);

// The category rows of list say what was just found of their folders (Ready, unavailable, not
// answering), so a row never reads as usable after Tarn has found it is not.
void ShowCategoryStates(CheckRowModel& list, const QList<Category>& categories);
