// A copy onto a stick for a car stereo, as the user meets it: the question before writing when
// a folder would hold more files than many car stereos play, answered with keys and kept in
// Tarn.ini, and album folders turned on in the destination list's menu.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include "copy/copyjob.h"
#include "settings/drivelayoutsetting.h"
#include "support/copywindow.h"
#include "support/filefixtures.h"
#include "support/menus.h"
#include "support/modal.h"
#include "support/qtprint.h"
#include "window/playertexts.h"

namespace {

const QString kThreeHundred =
    QStringLiteral("D: 的 mp3 文件夹将有 300 个文件，很多车载音响每个文件夹只播放前 255 个。");

QList<QByteArray> Numbered(int first, int last) {
    QList<QByteArray> names;
    for (int i = first; i <= last; ++i) names << QString::asprintf("%03d.mp3", i).toUtf8();
    return names;
}

class CarCopy : public CopyWindow {
  protected:
    // 300 songs found and ticked, one stick ticked; its mount point.
    QByteArray ThreeHundredReady() {
        const QByteArray d = AddStick("sdb");
        for (const QByteArray& name : Numbered(1, 300)) Source(name, "song " + name);
        OpenWindow();
        SearchAndTickAll();
        TickStick(d);
        return d;
    }
    QByteArray Ini() const { return ReadBytes(InProgram("Tarn.ini")); }

    // Each box the copy shows: its text, its default button and its details; the first answered
    // with key (with Alt when alt), the others closed.
    struct Box {
        QString text, defaultButton, details;
    };
    std::vector<Box> CopyAnswering(Qt::Key key, bool alt) {
        std::vector<Box> boxes;
        RespondToModals(
            [&] {
            ui->copyButton->click();
            WaitForCopyEnd();
            },
            [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            boxes.push_back(
                {box->text(), box->defaultButton() ? box->defaultButton()->text() : QString(), box->detailedText()});
            if (boxes.size() > 1) return box->buttons().first()->click();
            // A mnemonic reaches its button only once the box is the active window.
            box->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(box));
            const QString shots = qEnvironmentVariable("TARN_SCREENSHOTS");
            if (!shots.isEmpty()) box->grab().save(shots + QStringLiteral("/car-question.png"));
            QTest::keyClick(box, key, alt ? Qt::AltModifier : Qt::NoModifier);
        });
        return boxes;
    }
};

// 每255个分一个文件夹 splits and is kept; 仍然放在一个文件夹 keeps one folder and is kept; 取消
// (the default) and Esc write nothing and keep nothing. Once kept, the question is not asked again.
TEST_F(CarCopy, FolderQuestionsThreeAnswersByKeyAreKept) {
    struct Case {
        const char* name;
        Qt::Key key;
        bool alt;
        std::optional<int> kept;  // in Tarn.ini afterwards
        QList<QByteArray> mp3, mp3Two;
        QString folders;  // the final message's details tell
    } const cases[] = {
        {"G", Qt::Key_G, true, 255, Numbered(1, 255), Numbered(256, 300),
         QStringLiteral("文件夹：mp3（255）、mp3-2（45）")},
        {"Y", Qt::Key_Y, true, 0, Numbered(1, 300), {}, {}},
        {"N", Qt::Key_N, true, std::nullopt, {}, {}, {}},
        {"Esc", Qt::Key_Escape, false, std::nullopt, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        unlink(InProgram("Tarn.ini").constData());  // the program folder outlives each case
        const QByteArray d = ThreeHundredReady();
        const std::vector<Box> boxes = CopyAnswering(c.key, c.alt);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].text, kThreeHundred);
        EXPECT_EQ(boxes[0].defaultButton, QStringLiteral("取消(&N)"));
        EXPECT_EQ(FilesPerFolderSetting(), c.kept);
        EXPECT_EQ(EntryNames(d + "/mp3"), c.mp3);
        EXPECT_EQ(EntryNames(d + "/mp3-2"), c.mp3Two);
        if (!c.kept) {
            EXPECT_EQ(boxes.size(), 1u) << "nothing written, nothing more said";
            continue;
        }
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].text, kAllCopied);
        const QString told = c.folders.isEmpty() ? QStringLiteral("文件夹：") : c.folders;
        EXPECT_EQ(boxes[1].details.contains(told), !c.folders.isEmpty()) << boxes[1].details.toStdString();

        // Asked once: the next copy goes by what was kept.
        const std::vector<Box> again = CopyAnswering(Qt::Key_Escape, false);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_TRUE(again[0].text.startsWith(QStringLiteral("没有需要复制的新文件"))) << again[0].text.toStdString();
        ExpectIdle();
    }
}

// The destination list's drive menu turns album folders on and off, kept in Tarn.ini; three
// albums then land in three folders, in the order shown, each song under its own name.
TEST_F(CarCopy, AlbumFoldersFromTheDriveMenu) {
    const QByteArray d = AddStick("sdb");
    const QList<QByteArray> songs{"01 Intro.mp3", "02 雨.mp3", "03 路.mp3"};
    for (const QByteArray album : {"Cities", "Autumn", "Blue"})
        for (const QByteArray& song : songs) Source(album + "/" + song, album + song);
    OpenWindow();

    // The stick row's menu, and L in it; whether the entry was checked when it showed.
    const auto toggle = [&] {
        CheckRowList* list = ui->destinationList;
        const QPoint row = list->visualRect(list->Rows().index(RowStartingWith(list, QStringLiteral("D:")))).center();
        const MenuSeen seen = ReadMenu(list->viewport(), row, Qt::Key_L);
        EXPECT_TRUE(seen.entries.contains(QStringLiteral("按专辑文件夹存放(&L)")));
        return seen.checked.contains(QStringLiteral("按专辑文件夹存放(&L)"));
    };
    EXPECT_FALSE(toggle());
    EXPECT_TRUE(Ini().contains("\n布局=专辑\n"));
    EXPECT_TRUE(toggle());
    EXPECT_TRUE(Ini().contains("\n布局=扩展名\n"));
    EXPECT_FALSE(toggle());
    EXPECT_TRUE(AlbumFoldersSetting());

    SearchAndTickAll();
    TickStick(d);
    const AtMessage seen = Copy();
    ASSERT_EQ(seen.details.size(), 1);
    const QString details = seen.details[0];
    EXPECT_EQ(EntryNames(d), (QList<QByteArray>{"Autumn", "Blue", "Cities"}));
    for (const QByteArray album : {"Cities", "Autumn", "Blue"}) EXPECT_EQ(EntryNames(d + "/" + album), songs);
    EXPECT_TRUE(details.contains(QStringLiteral("文件夹：Autumn（3）、Blue（3）、Cities（3）")))
        << details.toStdString();
    ExpectIdle();
}

TEST(PlayerTexts, SayWhatTheCarWouldMakeOfTheCopyInOneLineEach) {
    CopyChecks checks;
    checks.crowded = {{QChar('D'), "/media/d", "mp3", 2000}, {QChar('E'), "/media/e", "夜曲", 256}};
    checks.manyFolders = {{QChar('F'), "/media/f", "mp3", 1200}};
    checks.unplayed = {"flac", "m4a"};
    EXPECT_EQ(
        PlayerLines(checks),
        (QStringList{QStringLiteral("D: 的 mp3 文件夹将有 2,000 个文件，很多车载音响每个文件夹只播放前 255 个。"),
                     QStringLiteral("E: 的 夜曲 文件夹将有 256 个文件，很多车载音响每个文件夹只播放前 255 个。"),
                     QStringLiteral("F: 的 mp3 文件将分在 1,200 个文件夹里，很多车载音响最多只读取 999 个文件夹。"),
                     QStringLiteral("flac、m4a 文件很多车载音响不能播放。")}));
}

}  // namespace
