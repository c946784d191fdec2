/*
 * Fills a row list with category folders, then relabels those rows from newer category states,
 * matching each row to a category by the native name it holds.
 */
#include "window/locationrows.h"

#include <QFile>

#include "categories/categoryfolders.h"
#include "categories/folderlook.h"
#include "window/categorytext.h"
#include "window/checkrowmodel.h"

void ShowCategoryFolders(CheckRowModel& list) {
    list.Clear();
    for (const Category& category : LookAtCategories(kFolderLookTimeoutMs))
        list.AddTextRow(CategoryRowText(category), category.name);
    list.SetEmptyText(NoCategoriesText());
}

void ShowCategoryStates(CheckRowModel& list, const QList<Category>& categories) {
    for (int i = 0; i < list.Count(); ++i) {
        const CheckRow& row = list.Row(i);
        // Skips rows marked found, drive rows and rows with no native name, so only the remaining
        // rows take a category's text.
        if (row.found || list.Drive(i) || row.native.isEmpty()) continue;
        for (const Category& category : categories)
            if (category.name == row.native) list.SetRowText(i, CategoryRowText(category));
    }
}
