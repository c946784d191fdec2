#include "window/locationrows.h"

#include <QFile>

#include "categories/categoryfolders.h"
#include "drives/removabledrives.h"
#include "window/checkrowmodel.h"
#include "window/driverowtext.h"

void ShowCategoryFolders(CheckRowModel& list) {
    list.Clear();
    for (const QByteArray& name : ListCategoryFolders()) list.AddTextRow(QFile::decodeName(name), name);
}

void ShowRemovableDrives(CheckRowModel& list) {
    list.Clear();
    for (const DriveLocation& place : ListRemovableDrives())
        list.AddDriveRow(DriveRowText(place.drive.letter, place.space), place.drive);
}
