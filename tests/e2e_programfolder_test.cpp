// Where Tarn keeps Tarn.ini and the category folders: beside a portable copy, in the user's
// data folder when it runs from a system place or a folder it cannot write.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <optional>

#include "settings/programfolder.h"
#include "support/filefixtures.h"
#include "support/tempfolder.h"

namespace {
// The extensions line a first start writes into Tarn.ini; it is matched as a substring of the
// whole file.
const QByteArray kDefaultLine = "扩展名=.mp4.3gp.avi.wma.wmv.wav.mid.ra.rm.ram.rmvb.mgp.mpeg.mpe.mov";

// Sets an environment variable (or unsets it, for nullopt) for the life of the object.
class ScopedEnv {
  public:
    // Records whether the variable was set at all, not only its value, so that an unset variable
    // and one set to "" are each restored as they were.
    ScopedEnv(const char* name, const std::optional<QByteArray>& value)
        : name_(name), saved_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        Set(value);
    }
    ~ScopedEnv() { Set(saved_); }
    // Copying is deleted because each copy would restore the saved value again in its destructor.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void Set(const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }
    // Only the pointer is kept, so the name's storage must outlive the object.
    const char* name_;
    std::optional<QByteArray> saved_;
};

TEST(ProgramFolderChoice, SystemPlacesUseTheDataFolderAndPortableCopiesTheirOwn) {
    TempFolder place;
    place.MakeFolder("usr/bin");
    place.MakeFolder("readonly");
    TmpfsMount readOnly(place.Join("readonly"), "size=64k", true);
    const QByteArray home = place.Join("home");
    // A marker distinct from "", because an empty XDG_DATA_HOME is a case of its own.
    const QByteArray unset = "(unset)";
    struct Case {
        QByteArray executableFolder;
        QByteArray dataHome;  // XDG_DATA_HOME
        QByteArray expected;
    };
    // Worked cases: the trailing "/" on the data folder is dropped; unset, empty and relative
    // XDG_DATA_HOME all fall back to $HOME/.local/share. A folder that does not exist still gets
    // the data folder. Writable temp folders stay portable even when one ends in usr/bin, so the
    // system-place test goes by the whole path.
    const Case cases[] = {
        {"/usr/bin", place.Join("data"), place.Join("data/Tarn")},
        {"/usr/local/bin", place.Join("data"), place.Join("data/Tarn")},
        {"/usr/games", place.Join("data") + "/", place.Join("data/Tarn")},
        {"/usr/bin", unset, home + "/.local/share/Tarn"},
        {"/usr/bin", "", home + "/.local/share/Tarn"},
        {"/usr/bin", "relative/data", home + "/.local/share/Tarn"},
        {"/no/such/folder", place.Join("data"), place.Join("data/Tarn")},
        {place.Path(), place.Join("data"), place.Path()},
        {place.Join("usr/bin"), place.Join("data"), place.Join("usr/bin")},
    };
    const ScopedEnv homeEnv("HOME", home);
    for (const Case& c : cases) {
        // Made anew in each pass, so each case's setting is undone before the next case starts.
        const ScopedEnv dataEnv("XDG_DATA_HOME", c.dataHome == unset ? std::nullopt : std::optional(c.dataHome));
        EXPECT_EQ(ProgramFolderFor(c.executableFolder), c.expected)
            << c.executableFolder.constData() << " with " << c.dataHome.constData();
    }
    // Runs only when the read-only tmpfs could be mounted.
    if (readOnly.Mounted()) {
        const ScopedEnv dataEnv("XDG_DATA_HOME", place.Join("data"));
        EXPECT_EQ(ProgramFolderFor(place.Join("readonly")), place.Join("data/Tarn"));
    }
}

// The real program started as its own process; it writes Tarn.ini into its program folder at start.
class RealProgram : public ::testing::Test {
  protected:
    // Kills a program a failed test left running, so it cannot outlive the fixture's temp folder.
    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(10000);
        }
    }

    void Start(const QByteArray& binary) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the program start with no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), QFile::decodeName(place_.Join("home")));
        // Points both folders into the temp tree, so the user's real data folder is never written.
        // home/data itself is not created here.
        env.insert(QStringLiteral("XDG_DATA_HOME"), QFile::decodeName(place_.Join("home/data")));
        program_.setProcessEnvironment(env);
        program_.setProcessChannelMode(QProcess::ForwardedChannels);
        program_.start(QFile::decodeName(binary), {});
        ASSERT_TRUE(program_.waitForStarted(10000));
    }

    // Waits (generously: the machine may be busy) until the file exists with content.
    static QByteArray WaitForFile(const QByteArray& path) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            const QByteArray content = ReadBytes(path);
            // Waits for content and not just existence, since the file can be seen before it is
            // written.
            if (!content.isEmpty()) return content;
            QThread::msleep(50);
        }
        return {};
    }

    void CopyProgramTo(const QByteArray& folder) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARN_BINARY), QFile::decodeName(folder + "/tarn")));
    }

    TempFolder place_;
    QProcess program_;
};

TEST_F(RealProgram, PortableCopyKeepsItsSettingsBesideItself) {
    place_.MakeFolder("portable");
    place_.MakeFolder("home");
    CopyProgramTo(place_.Join("portable"));
    Start(place_.Join("portable/tarn"));
    EXPECT_TRUE(WaitForFile(place_.Join("portable/Tarn.ini")).contains(kDefaultLine));
    // A portable copy writes nothing into the home folder.
    EXPECT_EQ(EntryNames(place_.Join("home")), QList<QByteArray>{});
}

TEST_F(RealProgram, CopyInAReadOnlyFolderMakesItsFolderInTheUsersDataFolder) {
    place_.MakeFolder("readonly");
    place_.MakeFolder("home");
    TmpfsMount mount(place_.Join("readonly"), "size=64m");
    if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a file system here";
    CopyProgramTo(place_.Join("readonly"));
    // Remounted read-only only after the copy, because the copy itself needs to write there.
    ASSERT_EQ(::mount(nullptr, place_.Join("readonly").constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

    Start(place_.Join("readonly/tarn"));
    // home/data did not exist: the whole path is made on first start.
    EXPECT_TRUE(WaitForFile(place_.Join("home/data/Tarn/Tarn.ini")).contains(kDefaultLine));
    // Nothing was written beside the binary.
    EXPECT_EQ(EntryNames(place_.Join("readonly")), QList<QByteArray>{"tarn"});
    // Ends the process inside the test body, while `mount` is still in scope; otherwise the tmpfs
    // would be unmounted while the binary still runs from it.
    program_.kill();
    program_.waitForFinished(10000);
}
}  // namespace
