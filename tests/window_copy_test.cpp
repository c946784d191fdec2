#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "drives/drives.h"
#include "fs/filecopy.h"
#include "support/filefixtures.h"
#include "support/logcapture.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "support/searchwait.h"
#include "support/shown.h"
#include "support/slowstick.h"
#include "support/waituntil.h"
#include "support/windowfixture.h"
#include "window/checkrowlist.h"
#include "window/checkrowmodel.h"

namespace {

const QString kAllCopied = QStringLiteral("复制完成！");
QString SomeFailed(int n) { return QStringLiteral("复制完成，其中%1个文件复制失败！").arg(n); }
constexpr int kFullWidth = 673;  // Picture1: 10095 twips

// Every width the progress bar is drawn at while the log lives, in order: looked at in the
// window as it stands after each time the bar is painted.
class BarLog : public QObject {
  public:
    explicit BarLog(const FacControls& ui) : picture_(ui.Picture1) {
        Look();
        ui.Sh1->installEventFilter(this);
    }
    // Every width seen, the one the bar stands at now last.
    const std::vector<int>& Seen() {
        Look();
        return widths;
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) QTimer::singleShot(0, this, [this] { Look(); });
        return false;
    }

  private:
    void Look() {
        const int width = ShownBarWidth(picture_);
        if (widths.empty() || widths.back() != width) widths.push_back(width);
    }
    QWidget* picture_;
    std::vector<int> widths;
};

// Every text the status line shows while the log lives, in order.
class StatusLog {
  public:
    explicit StatusLog(QLabel* line) {
        texts << line->text();
        QObject::connect(&timer_, &QTimer::timeout, [this, line] {
            if (texts.back() != line->text()) texts << line->text();
        });
        timer_.start(5);
    }
    QStringList texts;

  private:
    QTimer timer_;
};

// What the window looked like while the final message was open.
struct AtMessage {
    QStringList texts;
    int barWidth = -1;
    bool list1Enabled = true;
};

class CopyWindow : public WindowFixture {
  protected:
    void SetUp() override {
        WindowFixture::SetUp();
        for (const char* folder : {"来源", "流行金曲", "经典老歌"}) root.MakeFolder(QByteArray("Tarn/") + folder);
    }

    QByteArray Source(const QByteArray& rel, const QByteArray& content) {
        root.WriteFile("Tarn/来源/" + rel, content);
        return InProgram("来源/" + rel);
    }
    QByteArray AddStick(const char* name) {
        const QString block = fake.AddDrive({.name = QString::fromLatin1(name)});
        blocks.push_back(block);
        return fake.MountPoint(block);
    }
    static int RowStartingWith(CheckRowList* list, const QString& start) {
        for (int i = 0; i < list->Rows().Count(); ++i)
            if (list->Rows().Text(i).startsWith(start)) return i;
        ADD_FAILURE() << "no row " << start.toStdString();
        return 0;
    }
    // Searches the "来源" folder and ticks every file found.
    void SearchAndTickAll() {
        ClickRow(ui->List1, RowStartingWith(ui->List1, QStringLiteral("来源")));
        ASSERT_EQ(ExpectMessage([&] { ui->Find->click(); }), QStringList());
        WaitForSearchEnd(ui->Find);
        ASSERT_FALSE(ShowsSources(*ui));
        ui->Sel->click();
    }
    void TickFolder(const char* name) { ClickRow(ui->List2, RowStartingWith(ui->List2, QString::fromUtf8(name))); }
    void TickStick(const QByteArray& mountPoint) {
        for (const RemovableDrive& drive : RemovableDrives())
            if (drive.mountPoint == mountPoint)
                return ClickRow(ui->List2, RowStartingWith(ui->List2, QString(drive.letter) + ":\\"));
        ADD_FAILURE() << "no drive at " << mountPoint.toStdString();
    }
    QByteArray Folder(const char* name) const { return InProgram(name); }
    // Two sticks, a.mp3 and b.mp3 found and ticked, both sticks ticked; their mount points.
    std::pair<QByteArray, QByteArray> TwoSticksReady() {
        const QByteArray d = AddStick("sdb");
        const QByteArray e = AddStick("sdc");
        Source("a.mp3", "a");
        Source("b.mp3", "b");
        OpenWindow();
        SearchAndTickAll();
        TickStick(d);
        TickStick(e);
        return {d, e};
    }

    // Clicks Cop and closes each message with OK, noting the window's state as it stood then.
    void WaitForCopyEnd() {
        ::WaitForCopyEnd(*ui);
        ASSERT_EQ(ui->Cop->text(), QStringLiteral("复制(&C)"));
    }
    AtMessage Copy() {
        AtMessage seen;
        RespondToModals(
            [&] {
            ui->Cop->click();
            WaitForCopyEnd();
            },
            [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seen.texts.append(box->text());
            seen.barWidth = ShownBarWidth(ui->Picture1);
            seen.list1Enabled = ui->List1->isEnabled();
            // The space question is answered "write what fits"; any other box closed.
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QStringLiteral("仍然复制(&Y)")) return button->click();
            box->buttons().first()->click();
        });
        return seen;
    }
    void ExpectIdle() {
        EXPECT_TRUE(ui->List1->isEnabled());
        EXPECT_EQ(ShownBarWidth(ui->Picture1), 1);
    }

    std::vector<QString> blocks;
};

TEST_F(CopyWindow, RefusesInOrderUntilFilesAndADestinationAreTicked) {
    Source("a.mp3", "a");
    OpenWindow();
    EXPECT_EQ(Copy().texts, QStringList{QStringLiteral("请搜索要复制的来源！")});

    ClickRow(ui->List1, RowStartingWith(ui->List1, QStringLiteral("来源")));
    ui->Find->click();
    WaitForSearchEnd(ui->Find);
    ui->Outs[1]->click();
    ui->Find->setFocus();
    EXPECT_EQ(Copy().texts, QStringList{QStringLiteral("请选择要复制的文件！")});
    EXPECT_EQ(fac->focusWidget(), ui->List1);

    ClickRow(ui->List1, 0);
    ui->Find->setFocus();
    EXPECT_EQ(Copy().texts, QStringList{QStringLiteral("请选择复制到的路径！")});
    EXPECT_EQ(fac->focusWidget(), ui->List2);

    // Sources shown again over the results: the copy refuses before looking at ticks.
    TickFolder("流行金曲");
    ui->fm[0]->click();
    EXPECT_EQ(Copy().texts, QStringList{QStringLiteral("请搜索要复制的来源！")});

    EXPECT_TRUE(EntryNames(Folder("流行金曲")).isEmpty());
    ExpectIdle();
}

TEST_F(CopyWindow, CategoryFolderOfTheCurrentRowGetsTheFilesOnce) {
    Source("a/song.mp3", "from a");
    Source("b/song.mp3", "from b, same name");
    Source("old.mp3", "would replace");
    Source("new.mp3", "new");
    root.WriteFile("Tarn/流行金曲/old.mp3", "already there");
    OpenWindow();
    SearchAndTickAll();
    const QString selected = ui->Lmsg->text();
    ASSERT_TRUE(selected.startsWith(QStringLiteral("选择文件总大小：")));
    ui->Outs[1]->click();
    // Ticked but not the row last clicked: not used. The row last clicked, ticked: the destination.
    TickFolder("经典老歌");
    TickFolder("流行金曲");
    BarLog barLog(*ui);
    StatusLog status(ui->Lmsg);

    const AtMessage seen = Copy();
    EXPECT_EQ(seen.texts, QStringList{kAllCopied});
    // Targets are shown only for copies onto drives: while the files go into the folder the
    // status line tells of the checks, then the selected total as before.
    for (const QString& text : status.texts)
        EXPECT_TRUE(text == selected || text == QStringLiteral("正在检查复制目标…")) << text.toStdString();
    EXPECT_EQ(ui->Lmsg->text(), selected);
    EXPECT_EQ(seen.barWidth, kFullWidth) << "full width until the message is closed";
    EXPECT_FALSE(seen.list1Enabled);

    // The song listed first takes the name, the other lands numbered.
    QList<QByteArray> songs;
    for (int i = 0; i < ui->List1->Rows().Count(); ++i)
        if (ShownPath(ui->List1, i).endsWith("/song.mp3")) songs << ShownPath(ui->List1, i);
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
    EXPECT_EQ(ui->List1->Rows().TickedCount(), 4) << "ticks stay as they were";
    ClickRow(ui->List1, 0);  // off and on again: the total shown is the one kept through the copy
    ClickRow(ui->List1, 0);
    EXPECT_EQ(ui->Lmsg->text(), selected) << "the selected total stays as it was";
}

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
    ASSERT_EQ(ui->So[1]->text(), QStringLiteral("mp4"));
    ui->So[1]->click();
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
    const QByteArray lastFound = ShownPath(ui->List1, ui->List1->Rows().Count() - 1);
    const QByteArray lastName = lastFound.mid(lastFound.lastIndexOf('/') + 1);
    const QByteArray extension = lastName.mid(lastName.lastIndexOf('.') + 1);
    // Both sticks are written at once: the one that started its last file last is shown.
    const QStringList lastTargets{QFile::decodeName(d + "/" + extension + "/" + lastName),
                                  QFile::decodeName(e + "/" + extension + "/" + lastName)};
    EXPECT_TRUE(lastTargets.contains(ui->Lmsg->text())) << ui->Lmsg->text().toStdString();
    ExpectIdle();
}

// A ticked stick pulled out before the click: the copy names it and starts on no drive at all, so
// the user can choose again knowing what each stick got.
TEST_F(CopyWindow, DriveGoneBeforeTheCopyIsNamedAndNothingIsWritten) {
    const auto [d, e] = TwoSticksReady();
    fake.RemoveDrive(blocks[1]);

    EXPECT_EQ(Copy().texts, QStringList{QStringLiteral("驱动器E:已拔出或已更换，请重新选择。")});
    EXPECT_TRUE(EntryNames(d).isEmpty());
    EXPECT_TRUE(EntryNames(e).isEmpty()) << "nothing goes into a folder that is no longer the drive";
    EXPECT_EQ(RowTexts(ui->List2).size(), 1) << "the drives there now";
    ExpectIdle();
}

// The checks before writing ask UDisks2 about each drive and look up each target: they run beside
// the window, which meanwhile shows what it is doing, takes clicks at once, and can stop them.
TEST_F(CopyWindow, ChecksBeforeWritingLeaveTheWindowFree) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped while checking" : "left to run");
        TearDown();
        SetUp();
        const auto [d, e] = TwoSticksReady();
        fake.PauseService();  // answers come only once it resumes
        qint64 clickMs = -1;
        QString copText, status;
        bool tickTaken = false;
        QStringList texts;
        RespondToModals(
            [&] {
            QElapsedTimer clock;
            clock.start();
            ui->Cop->click();
            clickMs = clock.elapsed();
            copText = ui->Cop->text();
            status = ui->Lmsg->text();
            const bool before = ui->So[0]->isChecked();
            ui->So[0]->click();
            tickTaken = ui->So[0]->isChecked() != before;
            // Tied to the window: a copy stopped sooner ends the test before it fires.
            QTimer::singleShot(300, fac.get(), [this] { fake.ResumeService(); });
            if (stop) ui->Cop->click();
            WaitForCopyEnd();
            },
            [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            texts << box->text();
            box->button(box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok)->click();
        });
        EXPECT_GE(clickMs, 0);
        EXPECT_LT(clickMs, 100) << "the click handler does not wait for the service";
        EXPECT_EQ(copText, QStringLiteral("停止(&T)"));
        EXPECT_EQ(status, QStringLiteral("正在检查复制目标…"));
        EXPECT_TRUE(tickTaken);
        const QList<QByteArray> written = stop ? QList<QByteArray>{} : QList<QByteArray>{"a.mp3", "b.mp3"};
        if (stop)
            EXPECT_EQ(texts, (QStringList{QStringLiteral("确定要停止复制吗？"),
                                          QStringLiteral("复制已停止，已复制0个文件。")}));
        else
            EXPECT_EQ(texts, QStringList{kAllCopied});
        for (const QByteArray& stick : {d, e}) EXPECT_EQ(EntryNames(stick + "/mp3"), written);
        ExpectIdle();
    }
}

TEST_F(CopyWindow, ClicksDuringTheCopyCannotChangeWhatItCopies) {
    const auto [d, e] = TwoSticksReady();
    // Handled while the copy runs: what could change it is disabled, so a new search, another
    // destination kind and other ticks are not taken.
    std::vector<QWidget*> disabled;
    QString copText;
    int handled = 0;
    QTimer::singleShot(0, fac.get(), [&] {
        for (QWidget* control :
             std::initializer_list<QWidget*>{ui->List1, ui->List2, ui->Find, ui->Sel, ui->Cmd, ui->fm[0], ui->fm[1],
                                             ui->fm[2], ui->Outs[0], ui->Outs[1]})
            if (!control->isEnabled()) disabled.push_back(control);
        copText = ui->Cop->text();
        Source("late.mp3", "late");
        ui->Find->click();
        WaitForSearchEnd(ui->Find);
        ui->Outs[1]->click();
        ClickRow(ui->List1, 0);
        ++handled;
    });

    EXPECT_EQ(Copy().texts, QStringList{kAllCopied});
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(disabled.size(), 10u) << "List1, List2, Find, Sel, Cmd, fm and Outs";
    EXPECT_EQ(copText, QStringLiteral("停止(&T)"));
    EXPECT_EQ(ui->List1->Rows().Count(), 2) << "no new search ran";
    EXPECT_EQ(ui->List1->Rows().TickedCount(), 2);
    EXPECT_FALSE(ui->Outs[1]->isChecked());
    for (const QByteArray& stick : {d, e}) EXPECT_EQ(EntryNames(stick + "/mp3"), (QList<QByteArray>{"a.mp3", "b.mp3"}));
    for (QWidget* control : disabled) EXPECT_TRUE(control->isEnabled()) << "enabled again after the copy";
    ExpectIdle();
}

TEST_F(CopyWindow, EmptyFilesFillTheBarByCountNeverBeyondIt) {
    const QByteArray d = AddStick("sdb");
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) Source(name, {});
    OpenWindow();
    SearchAndTickAll();
    ASSERT_EQ(ui->Lmsg->text(), QStringLiteral("选择文件总大小：      0 B   "));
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

// A copy onto a slow stick, with a way to answer the stop question and note every message.
class SlowCopy : public CopyWindow {
  protected:
    void SetUp() override {
        CopyWindow::SetUp();
        stick = std::make_unique<SlowStick>(4'000'000);
        if (!FuseAvailable()) GTEST_SKIP() << "FUSE is not available";
        ASSERT_TRUE(stick->Mounted()) << stick->Error().toStdString();
        blocks.push_back(fake.AddDrive({.name = QStringLiteral("sdb"), .mountPoint = stick->Path()}));
    }
    void TearDown() override {
        CopyWindow::TearDown();
        stick.reset();
    }
    void Ready(int files, int bytes) {
        for (int i = 0; i < files; ++i)
            Source("song" + QByteArray::number(i) + ".mp3", QByteArray(bytes, char('a' + i)));
        OpenWindow();
        SearchAndTickAll();
        TickStick(stick->Path());
    }
    // Runs action (which starts the copy and waits for its end); answers the stop question
    // with 是 once the bar has moved, and closes every other message with its first button.
    QStringList RunAnswering(const std::function<void()>& action) {
        QStringList texts;
        RespondToModals(action, [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            texts.append(box->text());
            if (box->text() == QStringLiteral("确定要停止复制吗？")) {
                EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("否(&N)"));
                EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
                box->button(QMessageBox::Yes)->click();
            } else {
                box->buttons().first()->click();
            }
        });
        return texts;
    }
    // Waits until the bar has moved off its idle width.
    void WaitForBar() {
        QElapsedTimer waited;
        waited.start();
        while (ShownBarWidth(ui->Picture1) <= 1 && waited.elapsed() < 20000) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    // Every file on the stick is whole, and no temporary is left.
    void ExpectNothingHalfWritten() {
        for (const QByteArray& name : EntryNames(stick->BackingPath() + "/mp3"))
            EXPECT_EQ(ReadBytes(stick->BackingPath() + "/mp3/" + name), ReadBytes(InProgram("来源/" + name)));
        for (const QByteArray& name : EntryNames(stick->BackingPath()))
            EXPECT_FALSE(name.startsWith(".tarn-")) << name.constData();
        for (const QByteArray& name : EntryNames(stick->BackingPath() + "/mp3"))
            EXPECT_FALSE(name.startsWith(".tarn-")) << name.constData();
    }

    std::unique_ptr<SlowStick> stick;
};

// The window takes a click at once while a long file is written, and the bar moves within it.
TEST_F(SlowCopy, ClickIsHandledAtOnceAndTheBarMovesWithinAFile) {
    Ready(1, 12 << 20);  // about 3 s at 4 MB/s
    BarLog barLog(*ui);
    qint64 clickMs = -1;
    const QStringList texts = RunAnswering([&] {
        ui->Cop->click();
        WaitForBar();
        QCheckBox* box = ui->So[0];
        const bool before = box->isChecked();
        const QPoint centre = box->rect().center();
        QElapsedTimer clock;
        clock.start();
        QMouseEvent press(QEvent::MouseButtonPress, centre, box->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, box->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::postEvent(box, press.clone());
        QCoreApplication::postEvent(box, release.clone());
        while (box->isChecked() == before && clock.elapsed() < 5000) QCoreApplication::processEvents();
        clickMs = clock.elapsed();
        WaitForCopyEnd();
    });
    EXPECT_EQ(texts, QStringList{kAllCopied});
    EXPECT_GE(clickMs, 0);
    EXPECT_LT(clickMs, 100) << "the click was handled while the file was being written";
    const std::vector<int> bar = barLog.Seen();
    std::set<int> moving(bar.begin(), bar.end());
    moving.erase(1);
    moving.erase(kFullWidth);
    EXPECT_GE(moving.size(), 3u) << "the bar moved several times within the one file";
    ExpectNothingHalfWritten();
}

// Esc is pressed as a user presses it, through Qt's shortcut map, after one search or several:
// each search leaves the window's keys as they were.
TEST_F(SlowCopy, StopByCopEscOrCloseLeavesNothingHalfWritten) {
    struct Case {
        const char* how;
        int searches;
    };
    for (const Case c : {Case{"Cop", 1}, Case{"Esc", 1}, Case{"Esc", 3}, Case{"close", 1}}) {
        const QByteArray how(c.how);
        SCOPED_TRACE(testing::Message() << c.how << " after " << c.searches << " searches");
        Ready(3, 6 << 20);
        for (int i = 1; i < c.searches; ++i) {
            ASSERT_EQ(ExpectMessage([&] { ui->Find->click(); }), QStringList());
            WaitForSearchEnd(ui->Find);
            ui->Sel->click();
        }
        fac->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(fac.get()));
        const QStringList texts = RunAnswering([&] {
            ui->Cop->click();
            WaitForBar();
            if (how == "Cop") {
                ui->Cop->click();
            } else if (how == "Esc") {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : fac.get(), Qt::Key_Escape);
            } else {
                fac->close();
            }
            WaitForCopyEnd();
        });
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(texts[0], QStringLiteral("确定要停止复制吗？"));
        const int copied = EntryNames(stick->BackingPath() + "/mp3").size();
        EXPECT_LT(copied, 3) << "stopped before the last file";
        EXPECT_EQ(texts[1], QStringLiteral("复制已停止，已复制%1个文件。").arg(copied));
        ExpectNothingHalfWritten();
        EXPECT_EQ(fac->isVisible(), how != "close") << "a close waits for the copy, then closes";
        if (how != "close") {
            ExpectIdle();
            EXPECT_TRUE(ui->Find->isEnabled());
        }
        ui.reset();
        fac.reset();
        QDir(QFile::decodeName(stick->BackingPath() + "/mp3")).removeRecursively();
        QDir(QFile::decodeName(InProgram("来源"))).removeRecursively();
        root.MakeFolder("Tarn/来源");
    }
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
        ui->Cop->click();
        // Pulled once a file has reached its name there, with files still to come.
        aFileLanded = WaitUntil([&] { return !Named(*pulled).isEmpty(); }, 30000);
        runningAtPull = ui->Cop->text() == QStringLiteral("停止(&T)");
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
    EXPECT_EQ(ui->Cop->text(), QStringLiteral("复制(&C)"));
    for (QWidget* control : std::initializer_list<QWidget*>{ui->List1, ui->List2, ui->Find, ui->Sel, ui->Cmd, ui->fm[0],
                                                            ui->Outs[0], ui->Outs[1]})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return RowTexts(ui->List2).size() == 1; }));
    EXPECT_TRUE(RowTexts(ui->List2).value(0).startsWith(QStringLiteral("E:\\")))
        << RowTexts(ui->List2).join(QLatin1Char(',')).toStdString();
    ExpectIdle();

    // Plugged in again and copied to once more: it gets the rest, and what the pulled copy
    // left behind is cleared away.
    SlowStick again(0, {.backing = pulled->BackingPath()});
    ASSERT_TRUE(again.Mounted()) << again.Error().toStdString();
    blocks.push_back(fake.AddDrive({.name = QStringLiteral("sdb"), .mountPoint = again.Path()}));
    ASSERT_TRUE(WaitUntil([&] { return RowTexts(ui->List2).size() == 2; }));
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
    const auto rowOf = [&](const SlowStick& stick) {
        for (const RemovableDrive& drive : RemovableDrives())
            if (drive.mountPoint == stick.Path()) return RowStartingWith(ui->List2, QString(drive.letter) + ":\\");
        return -1;
    };
    const auto shown = [&](const SlowStick& stick, int role) {
        return ui->List2->Rows().index(rowOf(stick)).data(role);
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
        ui->Cop->click();
        fastDone = WaitUntil([&] { return shown(fast, CheckRowModel::kStickTextRole).toString() == done; }, 30000);
        slowText = shown(slow, CheckRowModel::kStickTextRole).toString();
        // With TARN_SCREENSHOTS set to a folder, the window is saved there as it is now.
        if (const QString folder = qEnvironmentVariable("TARN_SCREENSHOTS"); !folder.isEmpty())
            fac->grab().save(folder + QStringLiteral("/sticks.png"));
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

// The button of a message box with that text.
void ClickButton(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text) return button->click();
    ADD_FAILURE() << "no button " << text.toStdString();
}

// A stick short of space and one with room: the question names the short one and offers three
// answers. Skipping it fills the other; cancelling (the default, and Esc) writes nothing.
TEST_F(CopyWindow, SpaceQuestionSkipsTheShortStickOrWritesNothing) {
    struct Case {
        const char* answer;  // nullptr: Esc
        bool roomyWritten;
    } const cases[] = {{"跳过这些驱动器(&S)", true}, {"取消(&N)", false}, {nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "Esc");
        TearDown();
        SetUp();
        const QByteArray d = AddStick("sdb");
        const QByteArray e = AddStick("sdc");
        TmpfsMount small(d, "size=1m");
        if (!small.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
        Source("big.mp3", QByteArray(1536 << 10, 'b'));
        OpenWindow();
        SearchAndTickAll();
        TickStick(d);
        TickStick(e);
        QStringList texts;
        QString defaultButton;
        RespondToModals(
            [&] {
            ui->Cop->click();
            WaitForCopyEnd();
            },
            [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            texts << box->text();
            if (texts.size() > 1) return box->buttons().first()->click();
            defaultButton = box->defaultButton()->text();
            if (c.answer)
                ClickButton(box, QString::fromUtf8(c.answer));
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("以下驱动器空间不足：\nD: 需要"))) << texts[0].toStdString();
        EXPECT_EQ(defaultButton, QStringLiteral("取消(&N)"));
        EXPECT_EQ(texts.size(), c.roomyWritten ? 2 : 1) << texts.join('|').toStdString();
        if (c.roomyWritten) {
            EXPECT_EQ(texts[1], kAllCopied);
        }
        EXPECT_EQ(EntryNames(d + "/mp3"), QList<QByteArray>{}) << "the short stick gets nothing";
        EXPECT_EQ(EntryNames(e + "/mp3"), c.roomyWritten ? QList<QByteArray>{"big.mp3"} : QList<QByteArray>{});
        ExpectIdle();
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
    RespondToModals(
        [&] {
        ui->Cop->click();
        WaitForCopyEnd();
        },
        [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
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
    for (int i = 0; i < ui->List1->Rows().Count(); ++i)
        if (ShownPath(ui->List1, i).endsWith("/song.mp3")) songs << ShownPath(ui->List1, i);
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
    ui->Outs[1]->click();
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
