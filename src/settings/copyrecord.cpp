#include "settings/copyrecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "fs/fd.h"
#include "fs/writeall.h"
#include "settings/settingslog.h"
#include "text/paths.h"

namespace {
// The words of the result column are part of the file, as its column names are: the same in
// every language the window speaks, so that a sheet sorted or filtered by them stays right.
QString OutcomeWord(StickOutcome outcome) {
    switch (outcome) {
        case StickOutcome::Done:
            return QStringLiteral("完成");
        case StickOutcome::FilesFailed:
            return QStringLiteral("文件失败");
        case StickOutcome::Full:
            return QStringLiteral("已满");
        case StickOutcome::Pulled:
            return QStringLiteral("已拔出");
        case StickOutcome::Counterfeit:
            return QStringLiteral("扩容盘");
        case StickOutcome::Mismatch:
            return QStringLiteral("校验失败");
        case StickOutcome::StagingNotFolder:
            return QStringLiteral("暂存文件夹被占用");
        case StickOutcome::Stopped:
            return QStringLiteral("已停止");
    }
    return {};
}

// A field as CSV keeps it. Text from a stick (its label, its drive's model) that a spreadsheet
// would take for a formula is kept as text by a leading apostrophe.
QString Field(QString text) {
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front())) text.prepend(QLatin1Char('\''));
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) ||
        text.contains(QLatin1Char('\r')))
        text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return text;
}

QByteArray Line(const QStringList& fields) { return fields.join(QLatin1Char(',')).toUtf8() + "\r\n"; }

// Appends from the writers of several sticks meet here: one at a time, so that only the first
// into an empty file writes the head.
std::mutex& AppendMutex() {
    static std::mutex mutex;
    return mutex;
}
}  // namespace

QString CopyRecordName() { return QStringLiteral("复制记录.csv"); }

QByteArray CopyRecordHead() {
    return QByteArray("\xEF\xBB\xBF") +
           Line({QStringLiteral("时间"), QStringLiteral("盘符"), QStringLiteral("卷标"), QStringLiteral("文件系统UUID"),
                 QStringLiteral("序列号"), QStringLiteral("型号"), QStringLiteral("容量(字节)"),
                 QStringLiteral("已复制"), QStringLiteral("已存在"), QStringLiteral("失败"), QStringLiteral("已校验"),
                 QStringLiteral("结果")});
}

QByteArray CopyRecordLine(const StickRecord& record) {
    return Line({record.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 record.letter.isNull() ? QString() : QString(record.letter) + QLatin1Char(':'), Field(record.label),
                 Field(record.uuid), Field(record.serial), Field(record.model), QString::number(record.size),
                 QString::number(record.copied), QString::number(record.present), QString::number(record.failed),
                 QString::number(record.verified), OutcomeWord(record.outcome)});
}

// Opened without following a link and without waiting on a pipe; only a plain file is written.
int AppendCopyRecord(const QByteArray& folder, const StickRecord& record) {
    const QByteArray path = JoinPath(folder, QFile::encodeName(CopyRecordName()));
    const std::lock_guard lock(AppendMutex());
    std::expected<Fd, int> opened =
        OpenAt(AT_FDCWD, path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0644);
    struct stat st {};
    int error = opened ? 0 : opened.error();
    if (!error && fstat(opened->get(), &st) != 0) error = errno;
    if (!error && !S_ISREG(st.st_mode)) error = EINVAL;
    QByteArray bytes = CopyRecordLine(record);
    if (!error && st.st_size == 0) bytes.prepend(CopyRecordHead());
    if (!error) error = WriteAll(opened->get(), bytes.constData(), size_t(bytes.size()));
    if (!error && fdatasync(opened->get()) != 0) error = errno;
    if (!error) error = opened->Close();
    if (error) qCWarning(lcSettings) << "cannot add to the copy record" << path << strerror(error);
    return error;
}
