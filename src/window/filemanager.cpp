#include "window/filemanager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include "window/messagebox.h"

void OpenInFileManager(const QByteArray& path) {
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    url.setPath(QString::fromLatin1(path.toPercentEncoding("/")), QUrl::TolerantMode);
    if (QDesktopServices::openUrl(url)) return;
    // Opened from the window the user clicked in, whichever control or menu asked.
    ShowMessage(QApplication::activeWindow(),
                QCoreApplication::translate("FileManager", "没有找到可以打开文件夹的程序（文件管理器），无法打开：\n%1")
                    .arg(QFile::decodeName(path)));
}
