#include "support/slowstick.h"

#include <signal.h>
#include <sys/statvfs.h>

#include <QElapsedTimer>
#include <QThread>

#include "support/filefixtures.h"

SlowStick::SlowStick(qint64 rateBytesPerSecond, const Options& options)
    : backing_(options.backing.isEmpty() ? folder_.Join("backing") : options.backing) {
    folder_.MakeFolder("backing");
    folder_.MakeFolder("mnt");
    QList<QByteArray> argv = {TARN_SLOWSTICK, "--rate=" + QByteArray::number(rateBytesPerSecond)};
    if (options.capacityBytes > 0) argv << "--capacity=" + QByteArray::number(options.capacityBytes);
    if (options.maxFileBytes > 0) argv << "--max-file-size=" + QByteArray::number(options.maxFileBytes);
    if (options.refuseRenameFlags) argv << "--no-rename-flags";
    if (options.readBytesPerSecond > 0) argv << "--read-rate=" + QByteArray::number(options.readBytesPerSecond);
    if (options.realCapacityBytes > 0) argv << "--real-capacity=" + QByteArray::number(options.realCapacityBytes);
    if (options.journal) argv << "--journal=" + JournalPath();
    if (options.keepsCache) argv << "--keep-cache";
    for (const WrongReads& wrong : options.wrongReads)
        argv << "--wrong=" + QByteArray::number(wrong.from) + ':' + QByteArray::number(wrong.bytes) + ':' + wrong.glob;
    argv << backing_ << Path() << "-f";
    mount_ = std::make_unique<FuseMount>(Path(), argv, folder_.Join("server.log"));
}

SlowStick::~SlowStick() { Unmount(); }

QByteArray SlowStick::Path() const { return folder_.Join("mnt"); }

QByteArray SlowStick::BackingPath() const { return backing_; }

QByteArray SlowStick::JournalPath() const { return folder_.Join("journal"); }

namespace {

QByteArray Unescaped(const QByteArray& field) {
    QByteArray text;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            text += field[i];
            continue;
        }
        const char next = field[++i];
        text += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return text;
}

}  // namespace

QList<SlowStick::Event> SlowStick::Journal() const {
    QList<Event> events;
    for (const QByteArray& line : ReadBytes(JournalPath()).split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 6) continue;
        events.append({fields[0], Unescaped(fields[1]), Unescaped(fields[2]), fields[3].toLongLong(),
                       fields[4].toLongLong(), fields[5].toLongLong()});
    }
    return events;
}

void SlowStick::Pull() {
    if (!Mounted()) return;
    kill(mount_->ServerPid(), SIGUSR1);
    // The signal lands in its own time: wait until the stick answers as pulled.
    QElapsedTimer clock;
    clock.start();
    struct statvfs info;
    while (statvfs(Path().constData(), &info) == 0 && clock.elapsed() < 10000) QThread::msleep(2);
}

void SlowStick::Freeze() {
    if (Mounted()) kill(mount_->ServerPid(), SIGSTOP);
}

void SlowStick::Thaw() {
    if (Mounted()) kill(mount_->ServerPid(), SIGCONT);
}

void SlowStick::Unmount() {
    Thaw();
    if (mount_) mount_->Unmount();
}
