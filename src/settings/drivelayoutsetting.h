#pragma once
#include <optional>

// How a copy lays out the files on a drive, as Tarn.ini keeps it in section "config".

// 每个文件夹最多=N: at most N files a folder on a drive. nullopt when absent or not a whole number
// of at least 0 (the user is asked when it matters); 0: one folder per extension.
std::optional<int> FilesPerFolderSetting();
void SetFilesPerFolderSetting(int files);

// 布局=专辑: each file into a folder named after the folder it was found in. Absent or
// 布局=扩展名: each file into the folder named after its extension.
bool AlbumFoldersSetting();
void SetAlbumFoldersSetting(bool albums);
