#pragma once
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <map>
#include <memory>

class QDBusArgument;
class QTemporaryDir;

namespace fakeudisks {
// One entry of the method list dbusmock's AddObject takes: (name, in, out, code).
struct MockMethod {
    QString name, in, out, code;
};
QDBusArgument& operator<<(QDBusArgument& arg, const MockMethod& m);
const QDBusArgument& operator>>(const QDBusArgument& arg, MockMethod& m);
}  // namespace fakeudisks
Q_DECLARE_METATYPE(fakeudisks::MockMethod)

// A stand-in UDisks2 service for tests: a private dbus-daemon of type "system" with
// python3-dbusmock on it as org.freedesktop.UDisks2 (an ObjectManager at /org/freedesktop/UDisks2),
// whose drives, blocks and filesystems the tests make. Mount points are temporary folders.
//
// How to use it:
// - Call FakeUdisks::Instance() before anything in the test process talks to the system bus,
//   i.e. in the SetUp of every test of a binary that involves drives (and so before constructing
//   the window, whose start-up lists the drives). The first call starts the bus and the service and
//   points DBUS_SYSTEM_BUS_ADDRESS at it; both are stopped when the process exits.
// - Call Reset() at the start of each test: it removes every object (and any method added) so no
//   drive of an earlier test is left over, and restarts the service if a test stopped or paused it.
// - Without calling Instance() a test process has no system bus at all (testmain points
//   DBUS_SYSTEM_BUS_ADDRESS at a dead address), so it never sees the machine's own drives.
// - AddDrive and RemoveDrive announce the change as UDisks2 does (ObjectManager.InterfacesAdded /
//   InterfacesRemoved), SetMountPoints with Properties.PropertiesChanged.
// - Extra behaviour (Format, Mount, Unmount, Manager.CanFormat, ...) goes on through AddMethod or
//   CallMock with the mock's own interface, on the paths AddDrive and DriveObject() give.
struct FakeDriveSpec {
    QString name = QStringLiteral("sdb");  // kernel name of the drive; its filesystem is name + "1"
    QByteArray mountPoint{};               // empty: a fresh temporary folder, see MountPoint()
    bool mounted = true;                   // false: the filesystem has no mount point
    bool removable = true;                 // Drive.Removable
    bool ejectable = false;                // Drive.Ejectable
    bool mediaRemovable = false;           // Drive.MediaRemovable
    bool canPowerOff = true;               // Drive.CanPowerOff
    QString bus = QStringLiteral("usb");   // Drive.ConnectionBus: "usb", "sdio", "ieee1394", "ata", ""
    bool optical = false;                  // Drive.Optical
    bool hintSystem = false;               // Block.HintSystem
    bool hintIgnore = false;               // Block.HintIgnore
    bool loop = false;                     // a loop device: block "<name>" whose Drive is "/"
    uint64_t size = uint64_t(8) << 30;     // bytes, of the drive and of the block
    QString label{};                       // Block.IdLabel
    QString idType = QStringLiteral("vfat");
    QString device{};           // empty: "/dev/" + block name
    QString uuid{};             // Block.IdUUID
    uint64_t deviceNumber = 0;  // Block.DeviceNumber; 0: one made from the block name
    QString serial{};           // Drive.Serial; empty: "SN-" + name
};

class FakeUdisks {
  public:
    static constexpr const char* kService = "org.freedesktop.UDisks2";
    static constexpr const char* kRoot = "/org/freedesktop/UDisks2";
    static constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";
    static constexpr const char* kBlockInterface = "org.freedesktop.UDisks2.Block";
    static constexpr const char* kFilesystemInterface = "org.freedesktop.UDisks2.Filesystem";
    static constexpr const char* kDriveInterface = "org.freedesktop.UDisks2.Drive";

    static FakeUdisks& Instance();

    // Adds a drive with one filesystem and announces it; returns the block object path of the filesystem.
    QString AddDrive(const FakeDriveSpec& spec);
    // Removes the block (with its filesystem) and its drive, as when the stick is pulled out.
    void RemoveDrive(const QString& blockObject);
    // Mounts the filesystem at these points (empty: unmounted).
    void SetMountPoints(const QString& blockObject, const QList<QByteArray>& mountPoints);
    QByteArray MountPoint(const QString& blockObject) const;  // as given or made by AddDrive
    QString DriveObject(const QString& blockObject) const;    // "" for a loop device
    void Reset();

    // No service on the bus (calls fail at once), and back.
    void StopService();
    void StartService();
    // The service stays on the bus but answers nothing (SIGSTOP), and resumes.
    void PauseService();
    void ResumeService();
    // The bus daemon itself stops answering (SIGSTOP): connections are accepted, and never
    // authenticated. Reset() resumes it.
    void PauseBus();
    void ResumeBus();

    // Python run by the stand-in that adds "<object path> <text>" to one list kept in call order
    // across every object; TakeCalls() returns it and starts a new one. Use it in AddMethod code.
    static QString RecordCall(const QString& text);
    QStringList TakeCalls();

    // dbusmock's AddMethod on an object: code is Python, with args, self, objects, ret.
    void AddMethod(const QString& object, const QString& interface, const QString& name, const QString& inSignature,
                   const QString& outSignature, const QString& code);
    // Calls a method on an object of the service; a failing call fails the current test.
    QDBusMessage CallMock(const QString& object, const QString& method, const QVariantList& args = {},
                          const QString& interface = QString::fromLatin1(kMockInterface));
    QDBusConnection Bus() const;
    QByteArray Address() const { return address_; }

    // Values as UDisks2 sends them, for property maps: "ay" ending in NUL, and "aay".
    static QVariant ByteString(const QByteArray& bytes);
    static QVariant ByteStrings(const QList<QByteArray>& list);

    ~FakeUdisks();
    FakeUdisks(const FakeUdisks&) = delete;
    FakeUdisks& operator=(const FakeUdisks&) = delete;

  private:
    FakeUdisks();
    void StartBus();
    void WaitForService(bool present);
    void AddObject(const QString& path, const QString& interface, const QVariantMap& properties);
    void AddHelpers();

    struct Added {
        QString drive;
        QByteArray mountPoint;
        std::shared_ptr<QTemporaryDir> folder;
    };

    QByteArray address_;
    QString connectionName_;
    int busPid_ = -1;
    int servicePid_ = -1;
    bool paused_ = false;
    bool busPaused_ = false;
    std::map<QString, Added> added_;
};
