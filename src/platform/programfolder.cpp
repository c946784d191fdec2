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

QByteArray JoinPath(const QByteArray& folder, const QByteArray& name) {
    if (folder.endsWith('/')) return folder + name;
    return folder + '/' + name;
}

bool IsPlainEntryName(const QByteArray& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}
