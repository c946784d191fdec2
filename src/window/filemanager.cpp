#include "window/filemanager.h"

#include <QDesktopServices>
#include <QUrl>

void OpenInFileManager(const QByteArray& path) {
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    url.setPath(QString::fromLatin1(path.toPercentEncoding("/")), QUrl::TolerantMode);
    QDesktopServices::openUrl(url);
}
