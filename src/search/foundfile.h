#pragma once
#include <sys/types.h>
#include <QByteArray>
#include <QtGlobal>

// A file a search found: its native full path and its size in bytes, and which file it is (two
// paths may lead to one file).
struct FoundFile {
    QByteArray path;
    qint64 bytes = 0;
    dev_t device = 0;
    ino_t inode = 0;
};
