#include "window/locationrows.h"

#include <QFile>

#include "categories/categoryfolders.h"
#include "window/categorytext.h"
#include "window/checkrowmodel.h"

void ShowCategoryFolders(CheckRowModel& list) {
    list.Clear();
    for (const QByteArray& name : ListCategoryFolders()) list.AddTextRow(QFile::decodeName(name), name);
    list.SetEmptyText(NoCategoriesText());
}
