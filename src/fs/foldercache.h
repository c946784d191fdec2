#pragma once
#include <QByteArray>

#include <expected>
#include <map>
#include <memory>
#include <vector>

#include "fs/copyroot.h"
#include "fs/fd.h"

// The folders below a root that files are written into, each opened (and made) on first use.
// Few stay open at once, so descriptors do not grow with destinations times folders: the one
// used longest ago is closed first, and a folder is closed as soon as no more files go there.
// A folder that could not be had keeps its errno, so every file meant for it fails alike.
class FolderCache {
  public:
    FolderCache(std::shared_ptr<const CopyRoot> root, size_t capacity);

    // The folder's descriptor, open while the cache holds it; or the errno it could not be had with.
    std::expected<int, int> Get(const QByteArray& name);
    void Close(const QByteArray& name);

  private:
    struct Open {
        QByteArray name;
        Fd fd;
        quint64 used = 0;
    };

    std::shared_ptr<const CopyRoot> root_;
    size_t capacity_;
    quint64 clock_ = 0;
    std::vector<Open> open_;
    std::map<QByteArray, int> failed_;
};
