// What the user reads when a copy onto real sticks ends: the final message, each stick's row
// and the details, as the copy's own report words them.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include "copy/copyjob.h"
#include "copy/copyplan.h"
#include "fs/filecopy.h"
#include "support/fatimage.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/slowstick.h"
#include "support/tempfolder.h"
#include "window/copytexts.h"
#include "window/stickrow.h"

namespace {

class CopyReportWords : public ::testing::Test {
  protected:
    QByteArray AddSong(const QByteArray& rel, const QByteArray& content) {
        sources.WriteFile(rel, content);
        files.push_back({sources.Join(rel), content.size()});
        return sources.Join(rel);
    }
    static RemovableDrive Drive(char letter, const QByteArray& mountPoint, const QString& type = {}) {
        RemovableDrive drive;
        drive.letter = QChar(letter);
        drive.mountPoint = mountPoint;
        drive.mountDevice = *DeviceOf(mountPoint);
        drive.type = type;
        return drive;
    }
    CopyReport Run(const std::vector<RemovableDrive>& drives) {
        CopyJob job(PlanDriveCopy(files, drives));
        job.Start();
        job.Wait();
        return job.Report();
    }
    static QString Line(const QByteArray& source, const QByteArray& target, const QString& why) {
        return QStringLiteral("  %1 → %2：%3").arg(QFile::decodeName(source), QFile::decodeName(target), why);
    }

    TempFolder sources;
    TempFolder sticks;
    std::vector<FoundFile> files;
};

// A ".tarn-staging" at the stick's root that is a plain file, where Tarn writes its files
// before they take their names: the row and each file's line say what to do, and the file
// stays.
TEST_F(CopyReportWords, StagingNameHeldByAFileSaysWhatToDo) {
    sticks.WriteFile("d/.tarn-staging", "the user's notes");
    SlowStick stick(0, {.backing = sticks.Join("d")});
    REQUIRE_MOUNTED(stick);
    const QByteArray a = AddSong("a.mp3", "song a");
    const QByteArray b = AddSong("b.mp3", "song b");

    const CopyReport report = Run({Drive('D', stick.Path())});
    const QString why = QStringLiteral("U盘根目录下的 .tarn-staging 不是文件夹，请删除或改名后重试");
    ASSERT_EQ(report.destinations.size(), 1u);
    EXPECT_EQ(StickEnded(report.destinations[0]).text, why);
    const QStringList lines = ReportLines(report);
    EXPECT_TRUE(lines.contains(Line(a, stick.Path() + "/mp3/a.mp3", why))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(Line(b, stick.Path() + "/mp3/b.mp3", why))) << lines.join('\n').toStdString();
    EXPECT_EQ(ReadBytes(stick.BackingPath() + "/.tarn-staging"), "the user's notes");
}

// Names a stick's file system will not hold, where Tarn took it for one that holds any name
// (an unknown file system) or for FAT32 (whose driver here holds ASCII names only): the file
// system refused the name, and where the name shows a character FAT never holds, that one;
// never "read-only".
TEST_F(CopyReportWords, NameTheFileSystemRefusesIsNotCalledReadOnly) {
    FatImage image(FatKind::Fat32, 80 << 20);
    REQUIRE_MOUNTED(image);
    SlowStick unknown(0, {.backing = image.Path()});
    REQUIRE_MOUNTED(unknown);
    struct Case {
        const char* what;
        RemovableDrive drive;
        QByteArray song;
        QString why;
    } const cases[] = {
        {"a colon, on a stick taken for a POSIX one", Drive('D', unknown.Path(), QStringLiteral("ext4")), "a:b.mp3",
         QStringLiteral("文件系统不接受文件名中的“:”")},
        {"Chinese, on a FAT32 stick", Drive('E', image.Path(), image.IdType()), "你好.mp3",
         QStringLiteral("文件系统不接受此文件名")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.clear();
        const QByteArray source = AddSong(c.song, "a song");
        const CopyReport report = Run({c.drive});
        ASSERT_EQ(report.destinations.size(), 1u);
        ASSERT_EQ(report.destinations[0].failed.size(), 1u);
        const NotCopied& failed = report.destinations[0].failed[0];
        EXPECT_EQ(ReportLines(report).value(2), Line(source, failed.target, c.why));
        EXPECT_EQ(StickEnded(report.destinations[0]).text, QStringLiteral("1个文件失败"));
    }
}

// Temporaries a copy left when its stick was pulled out are Tarn's own, cleared before the
// next copy writes: they count as room, and the details say how much was cleared.
TEST_F(CopyReportWords, InterruptedCopysTemporariesCountAsRoomAndTheDetailsSayWhatWasCleared) {
    const QByteArray pulledBefore = sticks.Join("pulled");
    sticks.WriteFile("pulled/.tarn-staging/0123456789abcdef-0.part", QByteArray(700 << 10, 't'));
    SlowStick stick(0, {.capacityBytes = 1 << 20, .backing = pulledBefore});
    REQUIRE_MOUNTED(stick);
    AddSong("big.mp3", QByteArray(600 << 10, 's'));

    CopyJob job(PlanDriveCopy(files, {Drive('D', stick.Path())}));
    EXPECT_TRUE(job.Checks().shortages.empty()) << "the space question would be asked";
    job.Start();
    job.Wait();
    const CopyReport report = job.Report();
    EXPECT_EQ(report.Copied(), 1);
    EXPECT_EQ(EntryNames(pulledBefore), QList<QByteArray>{"mp3"});
    EXPECT_TRUE(ReportLines(report).contains(QStringLiteral("  已清除上次中断的复制留下的临时文件 0.7 M")))
        << ReportLines(report).join('\n').toStdString();
}

// The headline says what happened: a copy that found every file there wrote nothing new, and
// a stick pulled out is named with what it did not get.
TEST_F(CopyReportWords, HeadlineSaysWhenNothingWasNewAndNamesAStickPulledOut) {
    sticks.MakeFolder("e");
    sticks.MakeFolder("f");
    const std::vector<RemovableDrive> drives{Drive('E', sticks.Join("e")), Drive('F', sticks.Join("f"))};
    AddSong("a/song.mp3", "a");
    AddSong("b/song.mp3", "b");
    AddSong("c/other.mp3", "c");
    EXPECT_EQ(CopyEndText(Run(drives)), QStringLiteral("复制完成！"));
    EXPECT_EQ(CopyEndText(Run(drives)), QStringLiteral("没有需要复制的新文件（6个文件已存在）"));

    SlowStick stick(0);
    REQUIRE_MOUNTED(stick);
    const RemovableDrive pulled = Drive('G', stick.Path());
    stick.Pull();
    EXPECT_EQ(CopyEndText(Run({drives[0], pulled})),
              QStringLiteral("驱动器G:已拔出，3个文件未复制\n复制完成，其中3个文件复制失败！"));
}

// A stick that reads a song wrong when it is read again at the end, with no other song's bytes
// in its place, is said to read wrong, not to be counterfeit.
TEST_F(CopyReportWords, StickThatReadsWrongIsNotCalledCounterfeit) {
    SlowStick stick(0, {.wrongReads = {{"mp3/b.mp3"}}});
    REQUIRE_MOUNTED(stick);
    AddSong("a.mp3", QByteArray(100000, 'a'));
    AddSong("b.mp3", QByteArray(100000, 'b'));
    EXPECT_EQ(CopyEndText(Run({Drive('D', stick.Path())})),
              QStringLiteral("复制完成，其中1个文件复制失败！\nD: U盘读回的数据与写入的不一致，U盘可能已损坏"));
}

}  // namespace
