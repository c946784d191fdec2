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
