#pragma once
#include <QByteArray>
#include <QtGlobal>

// A file a search found: its native full path and its size in bytes.
struct FoundFile {
    QByteArray path;
    qint64 bytes = 0;
};
