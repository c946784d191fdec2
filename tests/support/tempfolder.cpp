/*
 * Makes a uniquely named folder under the system temporary path and removes it itself, walking the
 * tree by raw bytes so that names that are not valid UTF-8 go too. The helpers lay out folders and
 * files by paths relative to it, make parent folders as they go, and throw std::runtime_error when
 * a file cannot be opened, fully written or sized.
 */
#include "support/tempfolder.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <stdexcept>

TempFolder::TempFolder() : dir_(QDir::tempPath() + QStringLiteral("/tarn-test-XXXXXX")) {
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
    // QTemporaryDir removes by decoded names and leaves behind what it cannot decode.
    dir_.setAutoRemove(false);
}

TempFolder::~TempFolder() {
    // Children first, links not followed, never into a file system mounted below.
    const auto removeOne = [](const char* path, const struct stat*, int, struct FTW*) {
        ::remove(path);
        return 0;
    };
    // nftw keeps at most 16 descriptors open during the walk.
    nftw(Path().constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

QByteArray TempFolder::Path() const { return QFile::encodeName(dir_.path()); }

QByteArray TempFolder::Join(const QByteArray& rel) const { return Path() + '/' + rel; }

void TempFolder::MakeFolder(const QByteArray& rel) const {
    QByteArray partial = Path();
    for (const QByteArray& part : rel.split('/')) {
        // Empty parts, from doubled or leading slashes, are skipped; a mkdir that fails because
        // the folder exists is ignored.
        if (part.isEmpty()) continue;
        partial += '/' + part;
        mkdir(partial.constData(), 0755);
    }
}

void TempFolder::WriteFile(const QByteArray& rel, const QByteArray& content) const {
    const qsizetype slash = rel.lastIndexOf('/');
    // With slash at 0 ("/a") or no slash, no folders are made.
    if (slash > 0) MakeFolder(rel.left(slash));
    const QByteArray path = Join(rel);
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + path.toStdString());
    const bool ok = write(fd, content.constData(), size_t(content.size())) == content.size();
    close(fd);
    if (!ok) throw std::runtime_error("short write " + path.toStdString());
}

void TempFolder::MakeSized(const QByteArray& rel, qint64 bytes) const {
    WriteFile(rel);
    const QByteArray path = Join(rel);
    if (truncate(path.constData(), bytes) != 0) throw std::runtime_error("cannot size " + path.toStdString());
}
