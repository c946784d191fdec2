#include "support/slowstick.h"

#include <signal.h>
#include <sys/statvfs.h>

#include <QElapsedTimer>
#include <QThread>

SlowStick::SlowStick(qint64 rateBytesPerSecond, const Options& options)
    : backing_(options.backing.isEmpty() ? folder_.Join("backing") : options.backing) {
    folder_.MakeFolder("backing");
    folder_.MakeFolder("mnt");
    QList<QByteArray> argv = {TARN_SLOWSTICK, "--rate=" + QByteArray::number(rateBytesPerSecond)};
    if (options.capacityBytes > 0) argv << "--capacity=" + QByteArray::number(options.capacityBytes);
    if (options.maxFileBytes > 0) argv << "--max-file-size=" + QByteArray::number(options.maxFileBytes);
    if (options.refuseRenameFlags) argv << "--no-rename-flags";
    argv << backing_ << Path() << "-f";
    mount_ = std::make_unique<FuseMount>(Path(), argv, folder_.Join("server.log"));
}

SlowStick::~SlowStick() { Unmount(); }

QByteArray SlowStick::Path() const { return folder_.Join("mnt"); }

QByteArray SlowStick::BackingPath() const { return backing_; }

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
