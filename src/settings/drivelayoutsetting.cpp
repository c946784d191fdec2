#include "settings/drivelayoutsetting.h"

#include "settings/config.h"

namespace {
const QString kFilesPerFolder = QStringLiteral("每个文件夹最多");
const QString kLayout = QStringLiteral("布局");
const QString kAlbums = QStringLiteral("专辑");
const QString kExtensions = QStringLiteral("扩展名");
// Far beyond any folder a player reads; a larger number is taken for a typing slip.
constexpr int kMostFilesPerFolder = 65535;
}  // namespace

std::optional<int> FilesPerFolderSetting() {
    bool number = false;
    const int files = ReadConfig(kFilesPerFolder).trimmed().toInt(&number);
    if (!number || files < 0 || files > kMostFilesPerFolder) return std::nullopt;
    return files;
}

void SetFilesPerFolderSetting(int files) { WriteConfig(kFilesPerFolder, QString::number(files)); }

bool AlbumFoldersSetting() { return ReadConfig(kLayout).trimmed() == kAlbums; }

void SetAlbumFoldersSetting(bool albums) { WriteConfig(kLayout, albums ? kAlbums : kExtensions); }
