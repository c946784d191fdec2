/*
 * Runs a private D-Bus system bus and a python dbusmock service under the UDisks2 name, and adds,
 * changes and removes mock drives and block devices there. The single instance, made on the first
 * call to Instance, starts dbus-daemon, reads its address, exports it as DBUS_SYSTEM_BUS_ADDRESS
 * and opens a named connection. It then starts dbusmock and waits until the name is registered.
 * Every request goes through CallMock, which blocks up to 10 s and records a test failure on any
 * non-reply. Python helper methods on the root object send ObjectManager signals and hand over the
 * call texts RecordCall logs, and Reset has to add them again. added_ maps each block object to
 * its drive object, mount point and any temp folder kept alive for it.
 */
#include "support/fakeudisks.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <stdexcept>
#include <string>
#include <vector>

namespace fakeudisks {
// MockMethod is marshalled as a struct of name, in-signature, out-signature and code, in that
// order. AddObject below sends an empty list of them.
QDBusArgument& operator<<(QDBusArgument& arg, const MockMethod& m) {
    arg.beginStructure();
    arg << m.name << m.in << m.out << m.code;
    arg.endStructure();
    return arg;
}

// Reads the fields in the order operator<< wrote them.
const QDBusArgument& operator>>(const QDBusArgument& arg, MockMethod& m) {
    arg.beginStructure();
    arg >> m.name >> m.in >> m.out >> m.code;
    arg.endStructure();
    return arg;
}
}  // namespace fakeudisks

namespace {
using fakeudisks::MockMethod;

// The limit for one blocking call to the service.
constexpr int kCallTimeoutMs = 10000;
// The limit for the daemon to print its address and for the service name to appear or go.
constexpr int kStartTimeoutMs = 15000;

// Starts a program with the given stdout/stderr (-1: inherited). The child gets deathSignal when
// the test process dies, so a crashed test leaves no bus or service behind (SIGKILL for one that
// may be stopped at the time).
pid_t Spawn(const std::vector<std::string>& args, int outFd, int errFd, int deathSignal) {
    // argv is built before fork, so the child only calls prctl, getppid, dup2, execv and _exit.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // If the parent died between fork and prctl, no death signal would ever come. So the child
        // checks that its parent is still the same and exits with 127 otherwise.
        prctl(PR_SET_PDEATHSIG, deathSignal);
        if (getppid() != parent) _exit(127);
        if (outFd >= 0) dup2(outFd, STDOUT_FILENO);
        if (errFd >= 0) dup2(errFd, STDERR_FILENO);
        // execv returns only on failure, which the child reports as exit code 127.
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void Stop(int& pid) {
    if (pid <= 0) return;
    // A SIGTERM to a stopped process stays pending, so SIGCONT wakes it to act on the signal.
    // waitpid reaps the process, and pid -1 makes a second Stop do nothing.
    kill(pid, SIGTERM);
    kill(pid, SIGCONT);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

QByteArray ReadLine(int fd, int timeoutMs) {
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    // Reads until a newline arrives, the pipe closes, or the time runs out, and poll waits only
    // for what remains of the limit. With no newline, indexOf gives -1 and left(-1) keeps
    // everything read. Nothing read gives an empty result.
    while (!line.contains('\n') && clock.elapsed() < timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(timeoutMs - clock.elapsed())) <= 0) break;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, n);
    }
    return line.left(line.indexOf('\n')).trimmed();
}

int DevNull() {
    // Opened once and kept for the process's life. O_CLOEXEC keeps it out of children except where
    // dup2 copies it onto stdout or stderr, since dup2 clears close-on-exec on the copy.
    static const int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    return fd;
}

QString Str(const char* s) { return QString::fromLatin1(s); }

// The interface that the helper methods added to the root object live on.
const QString kHelpers = QStringLiteral("org.tarn.Test.Helpers");

// Run on the root object (the object manager): announce an object as UDisks2 does.
const char* const kAnnounceAdded = "self.object_manager_emit_added(args[0])\n";
// Reads the object's interface names before RemoveObject drops the object, then sends
// InterfacesRemoved with them.
const char* const kRemoveAnnounced =
    "interfaces = dbus.Array(list(objects[args[0]].props.keys()), signature='s')\n"
    "self.RemoveObject(args[0])\n"
    "self.EmitSignal('org.freedesktop.DBus.ObjectManager', 'InterfacesRemoved', 'oas',\n"
    "                [dbus.ObjectPath(args[0]), interfaces])\n";
// ret is what the helper returns: the texts logged so far. The log is then emptied, so each text
// is taken once.
const char* const kTakeCalls =
    "ret = dbus.Array(globals().get('tarn_ordered_calls', []), signature='s')\n"
    "globals()['tarn_ordered_calls'] = []\n";
}  // namespace

FakeUdisks& FakeUdisks::Instance() {
    static FakeUdisks instance;
    return instance;
}

FakeUdisks::FakeUdisks() {
    // Registered before any call marshals a MockMethod list.
    qDBusRegisterMetaType<MockMethod>();
    qDBusRegisterMetaType<QList<MockMethod>>();
    StartBus();
    StartService();
    // Code that uses Qt's own cached system bus must reach the same service.
    QDBusConnectionInterface* shared = QDBusConnection::systemBus().interface();
    if (!shared || !shared->isServiceRegistered(Str(kService)))
        ADD_FAILURE() << "The system bus was used before FakeUdisks::Instance(); call it first in every test.";
}

FakeUdisks::~FakeUdisks() {
    // The service is stopped before the bus it is connected to.
    Stop(servicePid_);
    Stop(busPid_);
}

void FakeUdisks::StartBus() {
    int fds[2];
    // Close-on-exec on both ends means the daemon keeps only the write end that dup2 places on its
    // stdout.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string config = TARN_SOURCE_DIR "/tests/support/private-system-bus.conf";
    // --print-address=1 writes the address to fd 1, which is the pipe, and --nofork keeps busPid_
    // the daemon's own pid.
    busPid_ = Spawn({"/usr/bin/dbus-daemon", "--config-file=" + config, "--print-address=1", "--nofork"}, fds[1],
                    DevNull(), SIGTERM);
    // The parent closes its write end, so a daemon that dies before printing gives end-of-file
    // instead of waiting out the limit.
    close(fds[1]);
    address_ = ReadLine(fds[0], kStartTimeoutMs);
    close(fds[0]);
    if (address_.isEmpty()) throw std::runtime_error("the private dbus-daemon did not start");
    // Set before Qt's cached system bus is first used, so that connection also reaches this
    // private bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address_);
    connectionName_ = QStringLiteral("fakeudisks");
    // The connection is named so that Bus() can look it up again by that name.
    const QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLatin1(address_), connectionName_);
    if (!bus.isConnected()) throw std::runtime_error("cannot connect to the private bus");
}

QDBusConnection FakeUdisks::Bus() const { return QDBusConnection(connectionName_); }

void FakeUdisks::StartService() {
    // Does nothing while a service process is already running.
    if (servicePid_ > 0) return;
    servicePid_ = Spawn(
        {"/usr/bin/python3", "-m", "dbusmock", "--system", "-m", kService, kRoot, "org.freedesktop.DBus.ObjectManager"},
        DevNull(), -1, SIGKILL);
    // A fresh process is not stopped, so the pause flag is cleared.
    paused_ = false;
    WaitForService(true);
    AddHelpers();
}

// Reset drops methods added to the root object: added again after it.
void FakeUdisks::AddHelpers() {
    const QString root = Str(kRoot);
    AddMethod(root, kHelpers, QStringLiteral("AnnounceAdded"), QStringLiteral("o"), QString(),
              QString::fromLatin1(kAnnounceAdded));
    AddMethod(root, kHelpers, QStringLiteral("RemoveAnnounced"), QStringLiteral("o"), QString(),
              QString::fromLatin1(kRemoveAnnounced));
    AddMethod(root, kHelpers, QStringLiteral("TakeCalls"), QString(), QStringLiteral("as"),
              QString::fromLatin1(kTakeCalls));
}

QString FakeUdisks::RecordCall(const QString& text) {
    // A Python line to put in a method's code. It appends the object path and the text to a global
    // list, so RecordCall("Mount") on object /x logs "/x Mount". The text sits inside single
    // quotes in the Python, so it must contain none.
    return QStringLiteral("globals().setdefault('tarn_ordered_calls', []).append(self.path + ' %1')\n").arg(text);
}

QStringList FakeUdisks::TakeCalls() {
    // The first reply argument as a string list, or an empty list when the call failed.
    return CallMock(Str(kRoot), QStringLiteral("TakeCalls"), {}, kHelpers).arguments().value(0).toStringList();
}

void FakeUdisks::PauseBus() {
    // busPaused_ is set only when the stop signal was actually sent.
    if (busPid_ > 0 && kill(busPid_, SIGSTOP) == 0) busPaused_ = true;
}

void FakeUdisks::ResumeBus() {
    if (busPid_ > 0) kill(busPid_, SIGCONT);
    // The flag is cleared even when no bus process exists.
    busPaused_ = false;
}

void FakeUdisks::StopService() {
    Stop(servicePid_);
    paused_ = false;
    // Waits until the name has left the bus, so later requests see the service gone.
    WaitForService(false);
}

void FakeUdisks::PauseService() {
    if (servicePid_ > 0 && kill(servicePid_, SIGSTOP) == 0) paused_ = true;
}

void FakeUdisks::ResumeService() {
    if (servicePid_ > 0) kill(servicePid_, SIGCONT);
    paused_ = false;
}

void FakeUdisks::WaitForService(bool present) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStartTimeoutMs) {
        if (Bus().interface()->isServiceRegistered(Str(kService)) == present) return;
        // While waiting for the name to appear, a child that has already exited fails at once
        // instead of running out the time. It has been reaped, so its pid is cleared.
        if (present && waitpid(servicePid_, nullptr, WNOHANG) == servicePid_) {
            servicePid_ = -1;
            throw std::runtime_error("the UDisks2 stand-in exited; is python3-dbusmock installed?");
        }
        QThread::msleep(20);
    }
    throw std::runtime_error(present ? "the UDisks2 stand-in did not appear" : "the UDisks2 stand-in did not go");
}

void FakeUdisks::Reset() {
    // The bus is resumed first, because a stopped bus would block every call below. A dead service
    // is then restarted and a paused one resumed. dbusmock's Reset drops the root object's added
    // methods, so the helpers are added again. TakeCalls empties the log, and clearing added_
    // releases the temp folders.
    if (busPaused_) ResumeBus();
    if (servicePid_ <= 0) StartService();
    if (paused_) ResumeService();
    CallMock(Str(kRoot), QStringLiteral("Reset"));
    AddHelpers();
    TakeCalls();
    added_.clear();
}

QDBusMessage FakeUdisks::CallMock(const QString& object, const QString& method, const QVariantList& args,
                                  const QString& interface) {
    // QDBus::Block waits without running the event loop, up to kCallTimeoutMs. An error or timeout
    // is recorded as a test failure and still returned.
    QDBusMessage call = QDBusMessage::createMethodCall(Str(kService), object, interface, method);
    call.setArguments(args);
    const QDBusMessage reply = Bus().call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        ADD_FAILURE() << "UDisks2 stand-in: " << method.toStdString() << " on " << object.toStdString()
                      << " failed: " << reply.errorMessage().toStdString();
    return reply;
}

void FakeUdisks::AddMethod(const QString& object, const QString& interface, const QString& name,
                           const QString& inSignature, const QString& outSignature, const QString& code) {
    CallMock(object, QStringLiteral("AddMethod"), {interface, name, inSignature, outSignature, code});
}

void FakeUdisks::AddObject(const QString& path, const QString& interface, const QVariantMap& properties) {
    // The object is made through the root object, with an empty method list.
    CallMock(Str(kRoot), QStringLiteral("AddObject"),
             {path, interface, properties, QVariant::fromValue(QList<MockMethod>{})});
}

// UDisks2 byte-string properties end with a NUL byte, which is added here. A QByteArray variant is
// sent as "ay".
QVariant FakeUdisks::ByteString(const QByteArray& bytes) { return QVariant(bytes + '\0'); }

QVariant FakeUdisks::ByteStrings(const QList<QByteArray>& list) {
    // An array of byte strings, each ending in NUL: {"/media/a"} becomes one 9-byte entry.
    QDBusArgument arg;
    arg.beginArray(QMetaType::fromType<QByteArray>());
    for (const QByteArray& bytes : list) arg << QByteArray(bytes + '\0');
    arg.endArray();
    return QVariant::fromValue(arg);
}

QString FakeUdisks::AddDrive(const FakeDriveSpec& spec) {
    // A drive's block gets a "1" suffix, so the name "sdb" gives block "sdb1" under drive "sdb". A
    // loop device keeps its name as given and has no drive object.
    const QString blockName = spec.loop ? spec.name : spec.name + QLatin1Char('1');
    const QString block = Str(kRoot) + QStringLiteral("/block_devices/") + blockName;
    Added added;
    if (!spec.loop) added.drive = Str(kRoot) + QStringLiteral("/drives/") + spec.name;
    if (spec.mounted) {
        added.mountPoint = spec.mountPoint;
        // With no mount point given, a new temp folder becomes the mount point. added_ keeps it
        // alive until the drive is removed or Reset runs.
        if (added.mountPoint.isEmpty()) {
            added.folder = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarn-drive-XXXXXX"));
            added.mountPoint = QFile::encodeName(added.folder->path());
        }
    }
    const qulonglong size = spec.size;
    const QString serial = spec.serial.isEmpty() ? QStringLiteral("SN-") + spec.name : spec.serial;
    if (!spec.loop)
        AddObject(
            added.drive, Str(kDriveInterface),
            {{QStringLiteral("Removable"), spec.removable},
             {QStringLiteral("Ejectable"), spec.ejectable},
             {QStringLiteral("MediaRemovable"), spec.mediaRemovable},
             {QStringLiteral("ConnectionBus"), spec.bus},
             {QStringLiteral("Optical"), spec.optical},
             {QStringLiteral("CanPowerOff"), spec.canPowerOff},
             {QStringLiteral("Size"), size},
             {QStringLiteral("Vendor"), QStringLiteral("Tarn")},
             {QStringLiteral("Model"), QStringLiteral("Test ") + spec.name},
             {QStringLiteral("Serial"), spec.serial.isEmpty() ? QStringLiteral("SN-") + spec.name : spec.serial}});
    const QByteArray device =
        QFile::encodeName(spec.device.isEmpty() ? QStringLiteral("/dev/") + blockName : spec.device);
    AddObject(
        block, Str(kBlockInterface),
        {{QStringLiteral("Device"), ByteString(device)},
         {QStringLiteral("PreferredDevice"), ByteString(device)},
         {QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(spec.loop ? QStringLiteral("/") : added.drive))},
         {QStringLiteral("Size"), size},
         {QStringLiteral("IdLabel"), spec.label},
         {QStringLiteral("IdType"), spec.idType},
         {QStringLiteral("IdUUID"), spec.uuid},
         {QStringLiteral("DeviceNumber"),
          qulonglong(spec.deviceNumber ? spec.deviceNumber : qHash(blockName) & 0xfffff)},
         {QStringLiteral("IdUsage"), QStringLiteral("filesystem")},
         {QStringLiteral("HintSystem"), spec.hintSystem},
         {QStringLiteral("HintIgnore"), spec.hintIgnore},
         {QStringLiteral("ReadOnly"), false}});
    const QList<QByteArray> mounts = spec.mounted ? QList<QByteArray>{added.mountPoint} : QList<QByteArray>{};
    // Each block gets the filesystem interface; MountPoints is empty when the spec is not mounted.
    CallMock(block, QStringLiteral("AddProperties"),
             {Str(kFilesystemInterface),
              QVariantMap{{QStringLiteral("MountPoints"), ByteStrings(mounts)}, {QStringLiteral("Size"), size}}});
    if (spec.loop)
        CallMock(block, QStringLiteral("AddProperties"),
                 {QStringLiteral("org.freedesktop.UDisks2.Loop"),
                  QVariantMap{{QStringLiteral("BackingFile"), ByteString("/tmp/" + spec.name.toUtf8() + ".img")}}});
    added_[block] = added;
    // The drive is announced before its block, so the block's Drive property names an object that
    // has already been announced.
    if (!spec.loop)
        CallMock(Str(kRoot), QStringLiteral("AnnounceAdded"), {QVariant::fromValue(QDBusObjectPath(added.drive))},
                 kHelpers);
    CallMock(Str(kRoot), QStringLiteral("AnnounceAdded"), {QVariant::fromValue(QDBusObjectPath(block))}, kHelpers);
    return block;
}

void FakeUdisks::RemoveDrive(const QString& blockObject) {
    const auto removeAnnounced = [this](const QString& path) {
        CallMock(Str(kRoot), QStringLiteral("RemoveAnnounced"), {QVariant::fromValue(QDBusObjectPath(path))}, kHelpers);
    };
    // The block is removed from the service even when added_ does not know it. Its drive, if any,
    // is removed only when it does.
    removeAnnounced(blockObject);
    const auto it = added_.find(blockObject);
    if (it == added_.end()) return;
    if (!it->second.drive.isEmpty()) removeAnnounced(it->second.drive);
    added_.erase(it);
}

void FakeUdisks::SetMountPoints(const QString& blockObject, const QList<QByteArray>& mountPoints) {
    // Set through the standard Properties interface, with the value wrapped in QDBusVariant so it
    // is sent as a variant.
    CallMock(blockObject, QStringLiteral("Set"),
             {Str(kFilesystemInterface), QStringLiteral("MountPoints"),
              QVariant::fromValue(QDBusVariant(ByteStrings(mountPoints)))},
             QStringLiteral("org.freedesktop.DBus.Properties"));
    const auto it = added_.find(blockObject);
    // Only the first mount point is kept, or an empty one when the list is empty.
    if (it != added_.end()) it->second.mountPoint = mountPoints.value(0);
}

QByteArray FakeUdisks::MountPoint(const QString& blockObject) const {
    const auto it = added_.find(blockObject);
    // Returns an empty value for a block that added_ does not know.
    return it == added_.end() ? QByteArray() : it->second.mountPoint;
}

QString FakeUdisks::DriveObject(const QString& blockObject) const {
    const auto it = added_.find(blockObject);
    return it == added_.end() ? QString() : it->second.drive;
}
