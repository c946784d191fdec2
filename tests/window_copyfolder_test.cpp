// A copy into a category folder: the folder of the row last clicked gets each file once, and the
// faults met there are told truly and leave no partial file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/copywindow.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"

namespace {

TEST_F(CopyWindow, CategoryFolderOfTheCurrentRowGetsTheFilesOnce) {
    Source("a/song.mp3", "from a");
    Source("b/song.mp3", "from b, same name");
    Source("old.mp3", "would replace");
    Source("new.mp3", "new");
    root.WriteFile("Tarn/流行金曲/old.mp3", "already there");
    OpenWindow();
    SearchAndTickAll();
    const QString selected = ui->statusLine->text();
    ASSERT_TRUE(selected.startsWith(QStringLiteral("选择文件总大小：")));
    ui->destinationKind[1]->click();
    // Ticked but not the row last clicked: not used. The row last clicked, ticked: the destination.
    TickFolder("经典老歌");
    TickFolder("流行金曲");
    BarLog barLog(*ui);
    StatusLog status(ui->statusLine);

    const AtMessage seen = Copy();
    EXPECT_EQ(seen.texts, QStringList{kAllCopied});
    // Targets are shown only for copies onto drives: while the files go into the folder the
    // status line tells of the checks, then the selected total as before.
    for (const QString& text : status.texts)
        EXPECT_TRUE(text == selected || text == QStringLiteral("正在检查复制目标…")) << text.toStdString();
    EXPECT_EQ(ui->statusLine->text(), selected);
    EXPECT_EQ(seen.barWidth, kFullWidth) << "full width until the message is closed";
    EXPECT_FALSE(seen.sourceListEnabled);

    // The song listed first takes the name, the other lands numbered.
    QList<QByteArray> songs;
    for (int i = 0; i < ui->sourceList->Rows().Count(); ++i)
        if (ShownPath(ui->sourceList, i).endsWith("/song.mp3")) songs << ShownPath(ui->sourceList, i);
    ASSERT_EQ(songs.size(), 2);
    EXPECT_EQ(ReadBytes(Folder("流行金曲") + "/song.mp3"), ReadBytes(songs[0]));
    EXPECT_EQ(ReadBytes(Folder("流行金曲") + "/song (2).mp3"), ReadBytes(songs[1]));
    EXPECT_EQ(ReadBytes(Folder("流行金曲") + "/old.mp3"), "already there");
    EXPECT_EQ(ReadBytes(Folder("流行金曲") + "/new.mp3"), "new");
    EXPECT_EQ(EntryNames(Folder("流行金曲")), (QList<QByteArray>{"new.mp3", "old.mp3", "song (2).mp3", "song.mp3"}));
    EXPECT_TRUE(EntryNames(Folder("经典老歌")).isEmpty());

    const std::vector<int> bar = barLog.Seen();
    ASSERT_GE(bar.size(), 2u);
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end() - 1)) << "the bar only grows during a copy";
    EXPECT_EQ(bar[bar.size() - 2], kFullWidth);
    EXPECT_EQ(bar.back(), 1) << "idle again once the message is closed";
    ExpectIdle();
    EXPECT_EQ(ui->sourceList->Rows().TickedCount(), 4) << "ticks stay as they were";
    ClickRow(ui->sourceList, 0);  // off and on again: the total shown is the one kept through the copy
    ClickRow(ui->sourceList, 0);
    EXPECT_EQ(ui->statusLine->text(), selected) << "the selected total stays as it was";
}

// The faults a user can meet copying into a category folder: each is told truly and leaves
// no partial or temporary file.
struct Fault {
    const char* name;
    std::function<std::unique_ptr<TmpfsMount>(const QByteArray& folder, const QByteArray& source)> make;
    QString message;
    QList<QByteArray> left;     // what the category folder holds afterwards
    bool shortOfSpace = false;  // asked first whether to copy anyway, and answered 是
};

class CopyFaults : public CopyWindow, public ::testing::WithParamInterface<Fault> {};

TEST_P(CopyFaults, AreCountedAndLeaveNoPartialFile) {
    // On a 1 MiB disk a fits and b never does, whichever is copied first.
    Source("a.mp3", QByteArray(300 << 10, 'a'));
    Source("b.mp3", QByteArray(1536 << 10, 'b'));
    OpenWindow();
    SearchAndTickAll();
    ui->destinationKind[1]->click();
    TickFolder("流行金曲");
    const std::unique_ptr<TmpfsMount> mount = GetParam().make(Folder("流行金曲"), InProgram("来源"));
    if (mount && !mount->Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";

    QStringList texts = Copy().texts;
    if (GetParam().shortOfSpace && !texts.isEmpty()) {
        EXPECT_EQ(texts.first(),
                  QStringLiteral("目标文件夹所在的磁盘空间不足：\n%1 需要 0.01 G，可用 0.00 G\n是否仍然复制？")
                      .arg(QFile::decodeName(Folder("流行金曲"))));
        texts.removeFirst();
    }
    EXPECT_EQ(texts, QStringList{GetParam().message});
    EXPECT_EQ(EntryNames(Folder("流行金曲")), GetParam().left);
    for (const QByteArray& name : GetParam().left) {
        const QByteArray target = Folder("流行金曲") + "/" + name;
        struct stat info;
        ASSERT_EQ(lstat(target.constData(), &info), 0);
        if (S_ISLNK(info.st_mode))
            EXPECT_NE(stat(target.constData(), &info), 0) << "the link was not written through";
        else
            EXPECT_EQ(ReadBytes(target), ReadBytes(InProgram("来源/" + name)));
    }
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(Window, CopyFaults,
                         ::testing::Values(Fault{"SourceDeletedAfterTheSearch",
                                                 [](const QByteArray&, const QByteArray& source) {
    unlink((source + "/a.mp3").constData());
    return nullptr;
                                                 },
                                                 SomeFailed(1),
                                                 {"b.mp3"}},
                                           Fault{"TargetDiskFull",
                                                 [](const QByteArray& folder, const QByteArray&) {
    return std::make_unique<TmpfsMount>(folder, "size=1m");
                                                 },
                                                 SomeFailed(1),
                                                 {"a.mp3"},
                                                 true},
                         Fault{"ReadOnlyTargetFolder",
                               [](const QByteArray& folder,
                                  const QByteArray&) { return std::make_unique<TmpfsMount>(folder, "size=1m", true); },
                               SomeFailed(2),
                               {},
                               true},
                         Fault{"LinkWhereTheTargetWouldBe",
                               [](const QByteArray& folder, const QByteArray&) {
    symlink((folder + "/nowhere/a.mp3").constData(), (folder + "/a.mp3").constData());
    return nullptr;
                               },
                               kAllCopied,
                               {"a.mp3", "b.mp3"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
