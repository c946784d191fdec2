#pragma once

class QMenu;

// Adds the checkable 按专辑文件夹存放(&L) to a drive menu of the destination list: checked as
// Tarn.ini's 布局 says, and choosing it turns album folders on or off there.
void AddAlbumFoldersToggle(QMenu& menu);
