/*
 * Returns the running executable's folder as native bytes, unless SetProgramFolder stored a
 * non-empty override; trailing slashes are trimmed first, so "/a//" becomes "/a".
 */
#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QFile>

namespace {
QByteArray& Override() {
    static QByteArray folder;
    return folder;
}
}  // namespace

QByteArray ProgramFolder() {
    if (!Override().isEmpty()) return Override();
    return QFile::encodeName(QCoreApplication::applicationDirPath());
}

void SetProgramFolder(const QByteArray& folder) {
    QByteArray f = folder;
    while (f.size() > 1 && f.endsWith('/')) f.chop(1);
    Override() = f;
}
