// A copy onto sticks: each ticked stick gets every file in its extension folder, each stick's row
// shows its own copy, and a stick pulled out or full is reported file by file.
#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "drives/drives.h"
#include "fs/filecopy.h"
#include "support/copywindow.h"
#include "support/filefixtures.h"
#include "support/logcapture.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/shown.h"
#include "support/slowstick.h"
#include "support/waituntil.h"
#include "window/checkrowmodel.h"

namespace {

TEST_F(CopyWindow, TickedDrivesEachGetEveryFileInExtensionFolders) {
    const QByteArray d = AddStick("sdb");
    const QByteArray e = AddStick("sdc");
    root.WriteFile("Tarn/来源/x.mp3", "x");
    Source("Song.MP3", "song");
    Source("clip.mp4", "clip");
    // On the second stick a file stands where the mp4 folder would go.
    FILE* file = fopen((e + "/mp4").constData(), "w");
    ASSERT_NE(file, nullptr);
    fputs("not a folder", file);
    fclose(file);
    OpenWindow();
    ASSERT_EQ(ui->extensionBoxes[1]->text(), QStringLiteral("mp4"));
    ui->extensionBoxes[1]->click();
    SearchAndTickAll();
    TickStick(d);
    TickStick(e);

    const AtMessage seen = Copy();
    EXPECT_EQ(seen.texts, QStringList{SomeFailed(1)});
    for (const QByteArray& stick : {d, e}) {
        SCOPED_TRACE(stick.constData());
        EXPECT_EQ(ReadBytes(stick + "/MP3/Song.MP3"), "song");
        EXPECT_EQ(ReadBytes(stick + "/mp3/x.mp3"), "x");
    }
    EXPECT_EQ(ReadBytes(d + "/mp4/clip.mp4"), "clip");
    EXPECT_EQ(ReadBytes(e + "/mp4"), "not a folder");
    EXPECT_EQ(EntryNames(e), (QList<QByteArray>{"MP3", "mp3", "mp4"}));
    // The status line showed each target as a path one can paste; the last one stays.
    const QByteArray lastFound = ShownPath(ui->sourceList, ui->sourceList->Rows().Count() - 1);
    const QByteArray lastName = lastFound.mid(lastFound.lastIndexOf('/') + 1);
    const QByteArray extension = lastName.mid(lastName.lastIndexOf('.') + 1);
    // Both sticks are written at once: the one that started its last file last is shown.
    const QStringList lastTargets{QFile::decodeName(d + "/" + extension + "/" + lastName),
                                  QFile::decodeName(e + "/" + extension + "/" + lastName)};
    EXPECT_TRUE(lastTargets.contains(ui->statusLine->text())) << ui->statusLine->text().toStdString();
    ExpectIdle();
}

TEST_F(CopyWindow, EmptyFilesFillTheBarByCountNeverBeyondIt) {
    const QByteArray d = AddStick("sdb");
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) Source(name, {});
    OpenWindow();
    SearchAndTickAll();
    ASSERT_EQ(ui->statusLine->text(), QStringLiteral("选择文件总大小：      0 B   "));
    TickStick(d);
    BarLog barLog(*ui);

    const AtMessage seen = Copy();
    EXPECT_EQ(seen.texts, QStringList{kAllCopied});
    EXPECT_EQ(seen.barWidth, kFullWidth);
    const std::vector<int> bar = barLog.Seen();
    ASSERT_GE(bar.size(), 2u);
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end() - 1));
    EXPECT_EQ(bar[bar.size() - 2], kFullWidth) << "by count of files, as no file holds a byte";
    EXPECT_EQ(bar.back(), 1);
    EXPECT_EQ(EntryNames(d + "/mp3"), (QList<QByteArray>{"a.mp3", "b.mp3", "c.mp3"}));
}

// Two slow sticks ticked together, the first to be pulled out in the middle of the copy.
class PulledStick : public CopyWindow {
  protected:
    void SetUp() override {
        CopyWindow::SetUp();
        if (!FuseAvailable()) GTEST_SKIP() << "FUSE is not available";
        for (std::unique_ptr<SlowStick>* stick : {&pulled, &kept}) {
            *stick = std::make_unique<SlowStick>(2'000'000);
            ASSERT_TRUE((*stick)->Mounted()) << (*stick)->Error().toStdString();
            blocks.push_back(fake.AddDrive(
                {.name = QString::fromLatin1(stick == &pulled ? "sdb" : "sdc"), .mountPoint = (*stick)->Path()}));
        }
    }
    void TearDown() override {
        CopyWindow::TearDown();
        pulled.reset();
        kept.reset();
    }
    // The files under their own names in a stick's mp3 folder, temporaries left out.
    static QList<QByteArray> Named(const SlowStick& stick) {
        QList<QByteArray> names;
        for (const QByteArray& name : EntryNames(stick.BackingPath() + "/mp3"))
            if (!name.startsWith(".tarn-")) names << name;
        return names;
    }

    // Every file under its own name in a stick's mp3 folder is byte-equal to its source.
    void ExpectWholeFiles(const QByteArray& backing) {
        for (const QByteArray& name : EntryNames(backing + "/mp3")) {
            if (name.startsWith(".tarn-")) continue;
            EXPECT_EQ(ReadBytes(backing + "/mp3/" + name), ReadBytes(InProgram("来源/" + name))) << name.constData();
        }
    }

    std::unique_ptr<SlowStick> pulled;
    std::unique_ptr<SlowStick> kept;
};

// The stick pulled out keeps whole files only; the other gets every file; the final message
// counts what the pulled one did not get and names each file with the reason.
TEST_F(PulledStick, OtherStickGetsEveryFileAndThePulledOnesMissingFilesAreNamed) {
    constexpr int kFiles = 8;  // 1 MiB each: about 4 s a stick at 2 MB/s
    QList<QByteArray> names;
    for (int i = 0; i < kFiles; ++i) {
        names << "song" + QByteArray::number(i) + ".mp3";
        Source(names.back(), QByteArray(1 << 20, char('a' + i)));
    }
    OpenWindow();
    SearchAndTickAll();
    TickStick(pulled->Path());
    TickStick(kept->Path());

    bool aFileLanded = false;
    bool runningAtPull = false;
    QStringList texts;
    QString details;
    RespondToModals(
        [&] {
        ui->copyButton->click();
        // Pulled once a file has reached its name there, with files still to come.
        aFileLanded = WaitUntil([&] { return !Named(*pulled).isEmpty(); }, 30000);
        runningAtPull = ui->copyButton->text() == QStringLiteral("停止(&T)");
        pulled->Pull();
        fake.RemoveDrive(blocks[0]);
        WaitForCopyEnd();
        },
        [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        texts << box->text();
        details = box->detailedText();
        box->buttons().first()->click();
    });
    ASSERT_TRUE(aFileLanded) << "no file reached its name on the stick";
    ASSERT_TRUE(runningAtPull) << "the copy ended before the stick was pulled";

    EXPECT_EQ(Named(*kept), names);
    for (const QByteArray& name : names)
        EXPECT_EQ(ReadBytes(kept->BackingPath() + "/mp3/" + name), ReadBytes(InProgram("来源/" + name)));
    // Nothing can be removed from a stick once it is out: the file being written stays as a
    // temporary, never under its own name.
    const QList<QByteArray> landed = Named(*pulled);
    EXPECT_LT(landed.size(), kFiles);
    ExpectWholeFiles(pulled->BackingPath());
    // A file that reached its name just as the stick went counts as failed too: it was never
    // confirmed on the device. Every file that did not land is named with the reason.
    const auto lineFor = [&](const QByteArray& name) {
        return QStringLiteral("  %1 → %2：驱动器已拔出或已更换")
            .arg(QFile::decodeName(InProgram("来源/" + name)), QFile::decodeName(pulled->Path() + "/mp3/" + name));
    };
    QStringList lines = details.split('\n');
    ASSERT_GE(lines.size(), 3);
    const QString pulledLine = lines.takeFirst();
    const QString keptLine = lines.takeFirst();
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("D:")) << "only the pulled stick is named";
    const int failed = int(lines.size());
    for (const QByteArray& name : names) {
        if (landed.contains(name)) continue;
        EXPECT_TRUE(lines.contains(lineFor(name))) << name.constData();
    }
    for (const QString& line : lines)
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const QByteArray& name) {
            return lineFor(name) == line;
        })) << line.toStdString();
    EXPECT_LE(kFiles - failed, int(landed.size())) << "nothing counts as copied that is not there";
    EXPECT_EQ(texts, QStringList{QStringLiteral("驱动器D:已拔出，%1个文件未复制\n").arg(failed) + SomeFailed(failed)});
    // A line for each stick, then the files not written, under the stick they were meant for.
    EXPECT_TRUE(
        pulledLine.startsWith(QStringLiteral("D:  已复制 %1，已存在 0，失败 %2，").arg(kFiles - failed).arg(failed)))
        << pulledLine.toStdString();
    EXPECT_EQ(keptLine, QStringLiteral("E:  已复制 %1，已存在 0，失败 0，已校验 %1").arg(kFiles));

    // The window is ready for the next copy, without the pulled stick.
    EXPECT_EQ(ui->copyButton->text(), QStringLiteral("复制(&C)"));
    for (QWidget* control : std::initializer_list<QWidget*>{
             ui->sourceList, ui->destinationList, ui->searchButton, ui->selectAllButton, ui->formatOrNewButton,
             ui->sourceKind[0], ui->destinationKind[0], ui->destinationKind[1]})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return RowTexts(ui->destinationList).size() == 1; }));
    EXPECT_TRUE(RowTexts(ui->destinationList).value(0).startsWith(QStringLiteral("E:\\")))
        << RowTexts(ui->destinationList).join(QLatin1Char(',')).toStdString();
    ExpectIdle();

    // Plugged in again and copied to once more: it gets the rest, and what the pulled copy
    // left behind is cleared away.
    SlowStick again(0, {.backing = pulled->BackingPath()});
    ASSERT_TRUE(again.Mounted()) << again.Error().toStdString();
    blocks.push_back(fake.AddDrive({.name = QStringLiteral("sdb"), .mountPoint = again.Path()}));
    ASSERT_TRUE(WaitUntil([&] { return RowTexts(ui->destinationList).size() == 2; }));
    TickStick(again.Path());
    EXPECT_EQ(Copy().texts, QStringList{kAllCopied});
    EXPECT_EQ(EntryNames(again.BackingPath() + "/mp3"), names) << "no temporary left";
    EXPECT_EQ(EntryNames(again.BackingPath()), QList<QByteArray>{"mp3"});
    ExpectWholeFiles(again.BackingPath());
}

// A fast and a slow stick: each drive's row shows its own copy. The fast one says it is done,
// with its counts in the tooltip, while the slow one still shows its percent.
TEST_F(CopyWindow, EachStickRowShowsItsOwnProgressAndEnd) {
    if (!FuseAvailable()) GTEST_SKIP() << "FUSE is not available";
    SlowStick fast(0);
    SlowStick slow(1'000'000);
    ASSERT_TRUE(fast.Mounted() && slow.Mounted()) << fast.Error().toStdString() << slow.Error().toStdString();
    blocks.push_back(fake.AddDrive({.name = QStringLiteral("sdb"), .mountPoint = fast.Path()}));
    blocks.push_back(fake.AddDrive({.name = QStringLiteral("sdc"), .mountPoint = slow.Path()}));
    for (int i = 0; i < 4; ++i) Source("song" + QByteArray::number(i) + ".mp3", QByteArray(512 << 10, char('a' + i)));
    OpenWindow();
    SearchAndTickAll();
    TickStick(fast.Path());
    TickStick(slow.Path());
    const auto rowOf = [&](const SlowStick& stick) { return DriveRowAt(ui->destinationList, stick.Path()); };
    const auto shown = [&](const SlowStick& stick, int role) {
        return ui->destinationList->Rows().index(rowOf(stick)).data(role);
    };
    const QString done = QStringLiteral("完成，可以拔出");
    bool fastDone = false;
    QString slowText;
    double slowShare = -1;
    QString fastTip;
    QStringList texts;
    QStringList endsAtMessage;
    RespondToModals(
        [&] {
        ui->copyButton->click();
        fastDone = WaitUntil([&] { return shown(fast, CheckRowModel::kStickTextRole).toString() == done; }, 30000);
        slowText = shown(slow, CheckRowModel::kStickTextRole).toString();
        // With TARN_SCREENSHOTS set to a folder, the window is saved there as it is now.
        if (const QString folder = qEnvironmentVariable("TARN_SCREENSHOTS"); !folder.isEmpty())
            window->grab().save(folder + QStringLiteral("/sticks.png"));
        slowShare = shown(slow, CheckRowModel::kStickDoneRole).toDouble();
        fastTip = ShownText(shown(fast, Qt::ToolTipRole).toString());
        WaitForCopyEnd();
        },
        [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        texts << box->text();
        for (const SlowStick* stick : {&slow, &fast})
            endsAtMessage << shown(*stick, CheckRowModel::kStickTextRole).toString();
        box->buttons().first()->click();
    });
    ASSERT_TRUE(fastDone) << "fast: " << shown(fast, CheckRowModel::kStickTextRole).toString().toStdString()
                          << ", slow: " << slowText.toStdString() << ", rows: " << rowOf(fast) << rowOf(slow);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+%")).match(slowText).hasMatch()) << slowText.toStdString();
    EXPECT_GE(slowShare, 0.0);
    EXPECT_LT(slowShare, 1.0);
    EXPECT_TRUE(fastTip.endsWith(QStringLiteral("\n已复制 4，已存在 0，失败 0，已校验 4"))) << fastTip.toStdString();
    EXPECT_EQ(texts, QStringList{kAllCopied});
    EXPECT_EQ(endsAtMessage, (QStringList{done, done})) << "while the final message is open";
    // Then the rows show their drives' own text again, and the end only in the tooltip.
    for (const SlowStick* stick : {&slow, &fast}) {
        EXPECT_FALSE(shown(*stick, CheckRowModel::kStickTextRole).isValid());
        EXPECT_TRUE(ShownText(shown(*stick, Qt::ToolTipRole).toString()).contains(done + QLatin1Char('\n')));
    }
}

// What a full stick did not take is listed under the final message, and logged with the
// system's reason when the copy's log is on.
TEST_F(CopyWindow, FullStickListsEachFileNotWrittenWithItsReason) {
    const QByteArray d = AddStick("sdb");
    TmpfsMount small(d, "size=1m");
    if (!small.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    Source("a/big.mp3", QByteArray(1536 << 10, 'b'));
    Source("a/song.mp3", "song");
    Source("b/song.mp3", "another song");
    OpenWindow();
    SearchAndTickAll();
    TickStick(d);
    const LogCapture log(QStringLiteral("tarn.copy=true"));
    QStringList texts;
    QString details;
    CopyAnswering(*ui, [&](QMessageBox* box) {
        texts << box->text();
        if (texts.size() == 2) details = box->detailedText();
        ClickButton(box, texts.size() == 1 ? QStringLiteral("仍然复制(&Y)") : QStringLiteral("确定"));
    });

    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("以下驱动器空间不足：\nD: 需要 0.01 G，可用 0.00 G")))
        << texts[0].toStdString();
    EXPECT_EQ(texts[1], SomeFailed(1));
    const QString big = QFile::decodeName(InProgram("来源/a/big.mp3"));
    const QString target = QFile::decodeName(d + "/mp3/big.mp3");
    // The song listed first takes the name; the other is numbered, and says so.
    QList<QByteArray> songs;
    for (int i = 0; i < ui->sourceList->Rows().Count(); ++i)
        if (ShownPath(ui->sourceList, i).endsWith("/song.mp3")) songs << ShownPath(ui->sourceList, i);
    ASSERT_EQ(songs.size(), 2);
    EXPECT_EQ(details,
              QStringLiteral(
                  "D:  已复制 2，已存在 0，失败 1，已校验 2\nD:\n  %1 → %2：磁盘已满\n  已改名：%3 → %4（与 %5 同名）")
                  .arg(big, target, QFile::decodeName(songs[1]), QFile::decodeName(d + "/mp3/song (2).mp3"),
                       QFile::decodeName(songs[0])));
    EXPECT_FALSE(PathExists(d + "/mp3/big.mp3"));
    const QString all = log.Lines().filter(QRegularExpression(QStringLiteral("^tarn\\.copy: "))).join('\n');
    EXPECT_TRUE(all.contains(target)) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("No space left on device"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("磁盘已满"))) << "the box's lines go to the log too";
}

}  // namespace
