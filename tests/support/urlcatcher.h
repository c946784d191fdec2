#pragma once
#include <QList>
#include <QObject>
#include <QUrl>

// Receives what the window asks the desktop to open: set it with
// QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open").
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    void Open(const QUrl& url) { urls.append(url); }
};
