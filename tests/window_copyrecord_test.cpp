// The record of each stick a copy wrote to: 复制记录.csv in the program folder gets a line a stick,
// with the drive's own facts as UDisks2 gives them; a record that cannot be written is said once
// and the copy goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <algorithm>

#include "settings/copyrecord.h"
#include "support/copywindow.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"

namespace {
const QByteArray kBom("\xEF\xBB\xBF");

class CopyRecord : public CopyWindow {
  protected:
    QByteArray Stick(const FakeDriveSpec& spec) {
        blocks.push_back(fake.AddDrive(spec));
        return fake.MountPoint(blocks.back());
    }
    QByteArray RecordPath() const { return InProgram(QFile::encodeName(CopyRecordName())); }
    QStringList Lines() const { return RecordLines(); }
    static QList<QMessageBox*> Notices() {
        QList<QMessageBox*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("RecordNotice") && widget->isVisible())
                shown << qobject_cast<QMessageBox*>(widget);
        return shown;
    }
};

TEST_F(CopyRecord, EachStickAddsALineWithItsDrivesFactsAndCounts) {
    const QByteArray d = Stick({.name = QStringLiteral("sdb"),
                                .size = 8'000'000'000,
                                .label = QStringLiteral("歌曲"),
                                .uuid = QStringLiteral("1111-AAAA"),
                                .serial = QStringLiteral("AA0001")});
    const QByteArray e = Stick({.name = QStringLiteral("sdc"),
                                .size = 16'000'000'000,
                                .label = QStringLiteral("CAR"),
                                .uuid = QStringLiteral("2222-BBBB"),
                                .serial = QStringLiteral("BB0002")});
    Source("a.mp3", "a");
    Source("b.mp3", "b");
    Source("c.mp4", "c");
    // On the second stick a.mp3 is there already, and a file stands where the mp4 folder would go.
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(e + "/mp3")));
    for (const auto& [path, bytes] : {std::pair{e + "/mp3/a.mp3", QByteArray("a")}, {e + "/mp4", "not a folder"}}) {
        QFile file(QFile::decodeName(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    OpenWindow();
    ui->extensionBoxes[1]->click();
    SearchAndTickAll();
    TickStick(d);
    TickStick(e);

    EXPECT_EQ(Copy().texts, QStringList{SomeFailed(1)});
    EXPECT_EQ(Lines(), (QStringList{QStringLiteral("D:,歌曲,1111-AAAA,AA0001,Test sdb,8000000000,3,0,0,3,完成"),
                                    QStringLiteral("E:,CAR,2222-BBBB,BB0002,Test sdc,16000000000,1,1,1,1,文件失败")}));

    // The next copy adds its lines below; the head stays the only one.
    TickStick(e);  // unticks it
    EXPECT_EQ(Copy().texts, QStringList{QStringLiteral("没有需要复制的新文件（3个文件已存在）")});
    EXPECT_EQ(Lines(), (QStringList{QStringLiteral("D:,歌曲,1111-AAAA,AA0001,Test sdb,8000000000,0,3,0,0,完成"),
                                    QStringLiteral("D:,歌曲,1111-AAAA,AA0001,Test sdb,8000000000,3,0,0,3,完成"),
                                    QStringLiteral("E:,CAR,2222-BBBB,BB0002,Test sdc,16000000000,1,1,1,1,文件失败")}));
    EXPECT_EQ(ReadBytes(RecordPath()).count(kBom), 1);
    EXPECT_TRUE(Notices().isEmpty());
}

// A copy into a category folder is no stick's: it adds nothing.
TEST_F(CopyRecord, ACopyIntoAFolderKeepsNoRecord) {
    Source("a.mp3", "a");
    OpenWindow();
    SearchAndTickAll();
    ui->destinationKind[1]->click();
    TickFolder("流行金曲");
    EXPECT_EQ(Copy().texts, QStringList{kAllCopied});
    EXPECT_EQ(ReadBytes(Folder("流行金曲") + "/a.mp3"), "a");
    EXPECT_FALSE(QFile::exists(QFile::decodeName(RecordPath())));
}

// Two sticks, and a record that cannot be written: said once, beside the copy, which writes every file.
TEST_F(CopyRecord, ARecordThatCannotBeWrittenIsSaidOnceAndTheCopyGoesOn) {
    root.MakeFolder("Tarn/" + QFile::encodeName(CopyRecordName()));
    const auto [d, e] = TwoSticksReady();
    EXPECT_EQ(Copy().texts, QStringList{kAllCopied});
    for (const QByteArray& stick : {d, e}) {
        EXPECT_EQ(ReadBytes(stick + "/mp3/a.mp3"), "a");
        EXPECT_EQ(ReadBytes(stick + "/mp3/b.mp3"), "b");
    }
    const QList<QMessageBox*> notices = Notices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0]->text(), QStringLiteral("无法写入复制记录 %1：这是一个文件夹，不是文件。\n复制照常进行。")
                                      .arg(QFile::decodeName(RecordPath())));
    notices[0]->close();
}
}  // namespace
