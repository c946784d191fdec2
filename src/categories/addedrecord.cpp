#include "categories/addedrecord.h"

#include <QMap>
#include <cstring>

#include "settings/filebytes.h"
#include "settings/programfolder.h"
#include "settings/settingslog.h"
#include "text/paths.h"

namespace {
// Far more than any number of folders a user takes in.
constexpr qint64 kMostBytes = 4 << 20;

// One line a folder: its name (percent-encoded, so any bytes a name may hold fit on one line),
// a tab, and the file system.
using Records = QMap<QByteArray, QByteArray>;

QByteArray RecordPath() { return JoinPath(ProgramFolder(), kAddedRecordName); }

Records Read() {
    Records records;
    const std::expected<QByteArray, NotRead> file = ReadBoundedFile(RecordPath(), kMostBytes);
    if (!file) return records;
    for (const QByteArray& line : file->split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab <= 0) continue;
        records.insert(QByteArray::fromPercentEncoding(line.left(tab)), line.mid(tab + 1));
    }
    return records;
}

bool Write(const Records& records) {
    QByteArray bytes;
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        bytes += it.key().toPercentEncoding() + '\t' + it.value() + '\n';
    const int error = ReplaceFileAtomically(RecordPath(), bytes);
    if (error) qCWarning(lcSettings) << "the file systems of added folders not written:" << strerror(error);
    return error == 0;
}
}  // namespace

std::optional<QByteArray> RecordedFileSystem(const QByteArray& name) {
    const Records records = Read();
    const auto it = records.constFind(name);
    return it == records.cend() ? std::nullopt : std::optional<QByteArray>(*it);
}

bool RecordFileSystem(const QByteArray& name, const QByteArray& fileSystem) {
    Records records = Read();
    if (records.value(name) == fileSystem) return true;
    records.insert(name, fileSystem);
    return Write(records);
}

void ForgetFileSystem(const QByteArray& name) {
    Records records = Read();
    if (records.remove(name) > 0) Write(records);
}
