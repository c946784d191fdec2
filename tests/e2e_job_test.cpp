// The whole job in the real program: the staged binary as its own process on a virtual display,
// worked from outside with real clicks and keys, with two drives from a stand-in UDisks2.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <map>
#include <memory>
#include <random>

#include "support/fakeudisks.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "support/waituntil.h"
#include "support/xsession.h"

namespace {
const QSize kWindowSize(689, 458);
// Centres of controls in the window's client area, in pixels (twips / 15).
const QPoint kFirstSourceRow(288, 8);
const QPoint kAviBox(192, 96);
const QPoint kFind(212, 204);
const QPoint kSelectAll(212, 236);
const QPoint kCopy(212, 268);
const QPoint kFirstDriveRow(56, 232);

struct Target {
    ino_t inode;
    qint64 mtime;
};

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        FakeUdisks& udisks = FakeUdisks::Instance();
        udisks.Reset();
        FakeDriveSpec stick;
        stick.name = QStringLiteral("sdb");
        stick.label = QStringLiteral("STICK");
        drives_.push_back(udisks.MountPoint(udisks.AddDrive(stick)));
        FakeDriveSpec card;
        card.name = QStringLiteral("mmcblk0");
        card.bus = QStringLiteral("sdio");
        card.label = QStringLiteral("CARD");
        drives_.push_back(udisks.MountPoint(udisks.AddDrive(card)));

        shots_ = QCoreApplication::applicationDirPath() + QStringLiteral("/e2e-shots");
        QDir(shots_).removeRecursively();
        QDir().mkpath(shots_);
        MakeProgramFolder();
    }

    void TearDown() override {
        if (program_) {
            program_->kill();
            program_->waitForFinished(5000);
        }
    }

    // The program, and one category folder of a few hundred files in nested Chinese-named folders.
    void MakeProgramFolder() {
        const QByteArray binary = folder_.Join("tarn");
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARN_BINARY), QFile::decodeName(binary)));
        std::mt19937 random(7);
        for (int i = 0; i < 300; ++i) {
            const QString ext = i % 7 == 0   ? QStringLiteral("txt")
                                : i % 3 == 0 ? QStringLiteral("AVI")
                                             : QStringLiteral("mp3");
            const QString rel =
                QStringLiteral("流行金曲/歌手%1/专辑%2/歌曲%3.%4").arg(i % 5).arg(i % 3).arg(i).arg(ext);
            QByteArray content(int(1000 + random() % 40000), '\0');
            for (char& c : content) c = char(random());
            folder_.WriteFile(QFile::encodeName(rel), content);
            if (ext != QLatin1String("txt")) wanted_[rel] = content;
        }
    }

    void StartProgram() {
        program_ = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x_.Display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QString::fromLatin1(FakeUdisks::Instance().Address()));
        program_->setProcessEnvironment(env);
        program_->setProcessChannelMode(QProcess::ForwardedChannels);
        program_->start(QFile::decodeName(folder_.Join("tarn")), {});
        ASSERT_TRUE(program_->waitForStarted(10000));
        window_ = WaitForWindow([](QSize size) { return size == kWindowSize; });
        ASSERT_FALSE(window_.isEmpty()) << "the window did not appear";
        origin_ = x_.Geometry(window_).topLeft();
    }

    // The first visible window named "Tarn" whose size passes the test.
    QString WaitForWindow(const std::function<bool(QSize)>& fits, int timeoutMs = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            for (const QString& id : x_.WindowsNamed(QStringLiteral("Tarn")))
                if (fits(x_.Geometry(id).size())) return id;
            QThread::msleep(100);
        }
        return {};
    }

    QString WaitForMessageBox() {
        return WaitForWindow([](QSize size) { return size != kWindowSize; });
    }

    void Click(QPoint inWindow) {
        x_.Click(origin_ + inWindow);
        QThread::msleep(300);
    }
    // What a rectangle of the window shows now.
    QImage Grab(const QRect& inWindow) {
        const QString png = QFile::decodeName(folder_.Join("screen.png"));
        x_.Screenshot(png);
        return QImage(png).copy(inWindow.translated(origin_));
    }

    // Clicks 搜索 and waits as a user does until the search has ended: the button reads 停止
    // while it runs and 搜索 again once it is done. The pointer is moved off so that the button
    // is compared as it was before, not lit up under it.
    void FindAndWaitForTheEnd() {
        const QRect label(kFind - QPoint(20, 6), QSize(40, 12));
        const QImage idle = Grab(label);
        Click(kFind);
        x_.Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
        ASSERT_TRUE(WaitUntil([&] { return Grab(label) == idle; }, 60000)) << "the search never ended";
    }

    void Shot(const char* name) {
        x_.Screenshot(shots_ + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }

    QString TargetOn(const QByteArray& drive, const QString& rel) const {
        const QString name = rel.section(QLatin1Char('/'), -1);
        return QFile::decodeName(drive) + QLatin1Char('/') + name.section(QLatin1Char('.'), -1) + QLatin1Char('/') +
               name;
    }

    std::map<QString, Target> TargetsOnDrives() const {
        std::map<QString, Target> targets;
        for (const QByteArray& drive : drives_) {
            QDirIterator it(QFile::decodeName(drive), QDir::Files | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                struct stat st {};
                const QString path = it.next();
                lstat(QFile::encodeName(path).constData(), &st);
                targets[path] = {st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
            }
        }
        return targets;
    }

    void CopyAndCloseTheMessage(const char* shot) {
        Click(kCopy);
        const QString box = WaitForMessageBox();
        ASSERT_FALSE(box.isEmpty()) << "no message after the copy";
        Shot(shot);
        x_.Key(QStringLiteral("Return"), box);
        QElapsedTimer timer;
        timer.start();
        while (x_.WindowsNamed(QStringLiteral("Tarn")).size() > 1 && timer.elapsed() < 10000) QThread::msleep(100);
    }

    XSession x_;
    TempFolder folder_;
    QList<QByteArray> drives_;
    QString shots_;
    std::map<QString, QByteArray> wanted_;  // relative path in the program folder → content
    std::unique_ptr<QProcess> program_;
    QString window_;
    QPoint origin_;
};

TEST_F(EndToEnd, SearchTickAndCopyOntoTwoDrives) {
    StartProgram();
    Shot("01-started");
    EXPECT_TRUE(ReadBytes(folder_.Join("Tarn.ini")).contains("扩展名=.mp4.3gp.avi.wma"));

    Click(kFirstSourceRow);  // the category folder becomes the search root
    Click(kAviBox);          // "mp3" is ticked already
    FindAndWaitForTheEnd();
    Shot("02-searched");
    Click(kSelectAll);
    Click(kFirstSourceRow);  // now the first found file: untick it again
    Click(kFirstDriveRow);
    x_.Key(QStringLiteral("Down"), window_);
    x_.Key(QStringLiteral("space"), window_);
    QThread::msleep(300);
    Shot("03-ticked");
    CopyAndCloseTheMessage("04-copied");
    Shot("05-done");

    // Every found file but the one unticked is on both drives, byte for byte.
    ASSERT_EQ(wanted_.size(), size_t(257));
    QStringList left;
    for (const auto& [rel, content] : wanted_) {
        const QByteArray first = ReadBytes(QFile::encodeName(TargetOn(drives_[0], rel)));
        const QByteArray second = ReadBytes(QFile::encodeName(TargetOn(drives_[1], rel)));
        if (first.isEmpty() && second.isEmpty()) {
            left << rel;
            continue;
        }
        ASSERT_TRUE(first == content && second == content) << "not copied right: " << rel.toStdString();
    }
    EXPECT_EQ(left.size(), 1) << "exactly the unticked file stays behind";
    EXPECT_EQ(TargetsOnDrives().size(), 2 * (wanted_.size() - 1)) << "a stray or temporary file is left";
    wanted_.erase(left.value(0));

    // A second copy of the same files leaves everything on the drives as it was; the one file
    // the user put in place of a song keeps its name, and the song lands beside it.
    const QString mine = TargetOn(drives_[0], wanted_.begin()->first);
    folder_.WriteFile("mine", "the user's own file");
    QFile::remove(mine);
    QFile::copy(QFile::decodeName(folder_.Join("mine")), mine);
    const auto before = TargetsOnDrives();
    CopyAndCloseTheMessage("06-copied-again");
    const auto after = TargetsOnDrives();
    for (const auto& [path, target] : before) {
        ASSERT_TRUE(after.count(path)) << path.toStdString();
        EXPECT_EQ(after.at(path).inode, target.inode) << path.toStdString();
        EXPECT_EQ(after.at(path).mtime, target.mtime) << path.toStdString();
    }
    EXPECT_EQ(ReadBytes(QFile::encodeName(mine)), QByteArray("the user's own file"));
    QStringList landed;
    for (const auto& [path, target] : after)
        if (!before.count(path)) landed << path;
    ASSERT_EQ(landed.size(), 1) << landed.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(landed[0].section(QLatin1Char('/'), 0, -2), mine.section(QLatin1Char('/'), 0, -2));
    EXPECT_TRUE(ReadBytes(QFile::encodeName(landed[0])) == wanted_.begin()->second) << landed[0].toStdString();
}
}  // namespace
