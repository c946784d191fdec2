#include "window/albumfoldersaction.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "settings/drivelayoutsetting.h"

// Adds a checkable album-folders item to a drive menu; its check is read from the setting once,
// and each toggle is passed on to SetAlbumFoldersSetting.
void AddAlbumFoldersToggle(QMenu& menu) {
    menu.addSeparator();
    QAction* albums = menu.addAction(QCoreApplication::translate("DrivesController", "按专辑文件夹存放(&L)"));
    albums->setObjectName(QStringLiteral("AlbumFolders"));
    albums->setCheckable(true);
    albums->setChecked(AlbumFoldersSetting());
    QObject::connect(albums, &QAction::toggled, [](bool on) { SetAlbumFoldersSetting(on); });
}
