#pragma once
#include <sys/types.h>

#include <QByteArray>
#include <QList>
#include <QString>

// True where this process may mount FUSE file systems and loop devices: /dev/fuse is usable
// and we are root (tests run as root here and in CI).
bool FuseAvailable();

// Runs a program to completion without a shell, its output discarded; returns its exit
// status, or -1 when it could not be started or was killed.
int RunQuietly(const QList<QByteArray>& argv);

// The full path of a program looked up in PATH and then in /usr/sbin and /sbin (where the
// mkfs and mount helpers live, often outside a user's PATH); empty when there is none.
QByteArray FindProgram(const QByteArray& name);

// A FUSE file system served by a program, mounted at a folder for the life of the object.
//
// The server is started without a shell. One that stays in the foreground (libfuse's -f) stays
// our child: it is told to end with SIGTERM when the thread that made this object ends, so a
// crashed test leaves no mount behind (make these objects on a thread that lives as long as
// they do). One that daemonizes (mount.exfat-fuse) has mounted when its launcher returns.
// Mounted() says whether the mount came up within a generous time; Error() says why not.
class FuseMount {
  public:
    // argv[0] is the program's full path; the server's stderr goes to logPath (empty: nowhere).
    FuseMount(const QByteArray& mountPoint, const QList<QByteArray>& argv, const QByteArray& logPath = {});
    ~FuseMount();
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    bool Mounted() const { return mounted_; }
    QString Error() const { return error_; }
    // The server's process id while it runs as our child, else -1.
    pid_t ServerPid() const { return pid_; }
    // Unmounts (lazily when something still holds a file open) and waits for a foreground
    // server to end; a server that does not end is killed.
    void Unmount();

  private:
    bool WaitForMount();
    void Reap(int waitMs);

    QByteArray mountPoint_;
    QByteArray logPath_;
    pid_t pid_ = -1;
    bool mounted_ = false;
    QString error_;
};

// In a GoogleTest test: skips where FUSE cannot be had, fails when a fixture that could be
// mounted was not, and says why.
#define REQUIRE_MOUNTED(fixture)                                             \
    do {                                                                     \
        if (!FuseAvailable()) GTEST_SKIP() << "FUSE is not available";       \
        ASSERT_TRUE((fixture).Mounted()) << (fixture).Error().toStdString(); \
    } while (0)
