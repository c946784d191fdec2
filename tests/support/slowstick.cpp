/*
 * Starts the slow-stick FUSE server over a backing folder, building its command line from the
 * options, and then talks to it through files in its temporary folder and through signals to its
 * process. A hold is waited for by polling a marker file and answered by creating a release file;
 * the journal is read back as tab-separated lines. Pull, Freeze and Thaw send SIGUSR1, SIGSTOP and
 * SIGCONT to the server. Destruction releases any hold and thaws the server before unmounting.
 */
#include "support/slowstick.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>

#include "support/filefixtures.h"
#include "support/waituntil.h"

// folder_ is declared before backing_, so it already exists when this initialiser joins a path
// under it.
SlowStick::SlowStick(qint64 rateBytesPerSecond, const Options& options)
    : backing_(options.backing.isEmpty() ? folder_.Join("backing") : options.backing) {
    // Made even when options.backing is given; the server then mirrors the given folder and this
    // one stays empty.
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
    // Each rule becomes --wrong=from:bytes:glob, so {"*.avi", 4096, 10} gives
    // --wrong=4096:10:*.avi.
    for (const WrongReads& wrong : options.wrongReads)
        argv << "--wrong=" + QByteArray::number(wrong.from) + ':' + QByteArray::number(wrong.bytes) + ':' + wrong.glob;
    if (!options.holdOpen.isEmpty()) argv << "--hold=" + options.holdOpen << "--hold-release=" + HoldReleasePath();
    // -f keeps the FUSE server in the foreground instead of letting it daemonise.
    argv << backing_ << Path() << "-f";
    mount_ = std::make_unique<FuseMount>(Path(), argv, folder_.Join("server.log"));
}

SlowStick::~SlowStick() {
    ReleaseHold();  // an open still held would hold the unmount
    Unmount();
}

QByteArray SlowStick::Path() const { return folder_.Join("mnt"); }

QByteArray SlowStick::BackingPath() const { return backing_; }

QByteArray SlowStick::JournalPath() const { return folder_.Join("journal"); }

QByteArray SlowStick::HoldReleasePath() const { return folder_.Join("release"); }

bool SlowStick::WaitHeld(int timeoutMs) const {
    // Polls for a file named like the release path plus ".held", which marks an open being held.
    const QByteArray marker = HoldReleasePath() + ".held";
    return WaitUntil([&] { return access(marker.constData(), F_OK) == 0; }, timeoutMs);
}

// Creating the release file is the signal, so the descriptor is closed at once; called with
// nothing held, or twice, it only creates the file again.
void SlowStick::ReleaseHold() { close(open(HoldReleasePath().constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)); }

namespace {

// Undoes the journal's escapes: \t and \n become tab and newline, any other escaped byte stands
// for itself, and a lone trailing backslash is kept.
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
        // A line without exactly six fields, such as the empty piece after the last newline, is
        // skipped.
        if (fields.size() != 6) continue;
        // Only path and to are unescaped; a number field that does not parse reads as 0.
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
    // A statvfs that succeeds means the server still answers; the loop ends once it fails or after
    // 10 s, checking every 2 ms.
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
    // Thaws first, since a server stopped by SIGSTOP could not answer the unmount.
    Thaw();
    if (mount_) mount_->Unmount();
}
