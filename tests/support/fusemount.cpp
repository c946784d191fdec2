#include "support/fusemount.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>
#include <cerrno>
#include <vector>

#include "support/filefixtures.h"

namespace {

// A server on a loaded machine may take a while to come up; a good one needs milliseconds.
constexpr int kMountWaitMs = 20000;
constexpr int kServerEndWaitMs = 10000;

bool IsMountPoint(const QByteArray& path) {
    struct stat here, parent;
    if (stat(path.constData(), &here) != 0) return false;
    if (stat((path + "/..").constData(), &parent) != 0) return false;
    return here.st_dev != parent.st_dev;
}

// Forks and runs argv; in the child, stdin and stdout are /dev/null and stderr goes to
// errPath (or /dev/null). With dieWithParent the child gets SIGTERM when our thread ends.
pid_t Spawn(const QList<QByteArray>& argv, const QByteArray& errPath, bool dieWithParent) {
    std::vector<char*> args;
    for (const QByteArray& arg : argv) args.push_back(const_cast<char*>(arg.constData()));
    args.push_back(nullptr);
    const QByteArray errTarget = errPath.isEmpty() ? QByteArray("/dev/null") : errPath;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Child: only async-signal-safe calls from here on.
    if (dieWithParent && (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)) _exit(126);
    const int devNull = open("/dev/null", O_RDWR);
    const int err = open(errTarget.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (devNull < 0 || err < 0) _exit(126);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // The server holds none of the test's files open (an open file would keep a mount busy).
    close_range(3, ~0U, 0);
    execv(args[0], args.data());
    _exit(127);
}

QString Describe(int status) {
    if (WIFEXITED(status)) return QStringLiteral("exited with status %1").arg(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return QStringLiteral("was killed by signal %1").arg(WTERMSIG(status));
    return QStringLiteral("ended");
}

}  // namespace

bool FuseAvailable() { return geteuid() == 0 && access("/dev/fuse", R_OK | W_OK) == 0; }

int RunQuietly(const QList<QByteArray>& argv) {
    if (argv.isEmpty() || argv.first().isEmpty()) return -1;
    const pid_t pid = Spawn(argv, {}, false);
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QByteArray FindProgram(const QByteArray& name) {
    const QByteArray path = qgetenv("PATH") + ":/usr/sbin:/sbin:/usr/bin:/bin";
    for (const QByteArray& folder : path.split(':')) {
        if (folder.isEmpty()) continue;
        const QByteArray candidate = folder + '/' + name;
        if (access(candidate.constData(), X_OK) == 0) return candidate;
    }
    return {};
}

FuseMount::FuseMount(const QByteArray& mountPoint, const QList<QByteArray>& argv, const QByteArray& logPath)
    : mountPoint_(mountPoint), logPath_(logPath) {
    if (!FuseAvailable()) {
        error_ = QStringLiteral("FUSE is not available here (needs root and /dev/fuse)");
        return;
    }
    if (argv.isEmpty() || access(argv.first().constData(), X_OK) != 0) {
        error_ = QStringLiteral("no FUSE server program %1").arg(QString::fromLocal8Bit(argv.value(0)));
        return;
    }
    pid_ = Spawn(argv, logPath, true);
    if (pid_ < 0) {
        error_ = QStringLiteral("cannot start %1").arg(QString::fromLocal8Bit(argv.first()));
        return;
    }
    mounted_ = WaitForMount();
    if (mounted_) return;
    Reap(0);
    umount2(mountPoint_.constData(), MNT_DETACH);  // in case it came up just too late
}

FuseMount::~FuseMount() { Unmount(); }

bool FuseMount::WaitForMount() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kMountWaitMs) {
        if (IsMountPoint(mountPoint_)) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // A launcher that daemonized its server ends once the mount is up.
            pid_ = -1;
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && IsMountPoint(mountPoint_)) return true;
            error_ = QStringLiteral("the FUSE server %1").arg(Describe(status));
            if (!logPath_.isEmpty())
                error_ += QStringLiteral(": ") + QString::fromLocal8Bit(ReadBytes(logPath_).right(600));
            return false;
        }
        QThread::msleep(10);
    }
    error_ = QStringLiteral("no mount at %1 after %2 ms").arg(QString::fromLocal8Bit(mountPoint_)).arg(kMountWaitMs);
    return false;
}

void FuseMount::Unmount() {
    int waitMs = kServerEndWaitMs;
    if (mounted_ && umount2(mountPoint_.constData(), 0) != 0) {
        // Something still holds a file open there: detach it now, the server ends once it is let go.
        umount2(mountPoint_.constData(), MNT_DETACH);
        waitMs = 500;
    }
    mounted_ = false;
    Reap(waitMs);
}

namespace {

bool EndsWithin(pid_t pid, int waitMs) {
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (clock.elapsed() >= waitMs) return false;
        QThread::msleep(5);
    }
    return true;
}

}  // namespace

void FuseMount::Reap(int waitMs) {
    if (pid_ <= 0) return;
    // Asked to stop, a libfuse server leaves its loop and ends; files still open there then fail.
    if (!EndsWithin(pid_, waitMs)) {
        kill(pid_, SIGTERM);
        if (!EndsWithin(pid_, kServerEndWaitMs / 5)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_ = -1;
}
