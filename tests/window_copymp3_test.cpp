// A copy through the window with the MP3 switch on: the status line says what will be converted
// before the copy, the songs land on the stick as MP3s, and the final message counts them and
// names the song that could not be decoded, while the rest are copied.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "support/audiofixtures.h"
#include "support/copywindow.h"
#include "support/filefixtures.h"

namespace {

class CopyMp3Window : public CopyWindow {
  protected:
    void TickExtension(const QString& extension) {
        for (QCheckBox* box : ui->extensionBoxes)
            if (box->text() == extension && !box->isChecked()) box->click();
    }
};

}  // namespace

TEST_F(CopyMp3Window, SongsArriveAsMp3sAndTheMessageNamesTheOneThatCouldNotBeDecoded) {
    root.WriteFile("Tarn/Tarn.ini", "[config]\n扩展名=.mp3.flac\n转换为MP3=1\n");
    const QByteArray stick = AddStick("sdb");
    ASSERT_TRUE(MakeTone(Source("01 first.flac", {}), 2, 44100, 2, {"title=First"}));
    Source("02 broken.flac", "fLaC" + QByteArray(5000, '\x33'));
    ASSERT_TRUE(MakeTone(Source("03 third.flac", {}), 2, 96000, 2, {"title=Third"}));
    qputenv("XDG_CACHE_HOME", root.Join("cache"));
    OpenWindow();
    TickExtension(QStringLiteral("flac"));
    SearchAndTickAll();
    TickStick(stick);
    EXPECT_TRUE(
        ui->statusLine->text().contains(QStringLiteral("将把 FLAC/APE/WAV/M4A/AAC/OGG/OPUS/WMA/AIFF 转换为 MP3")))
        << ui->statusLine->text().toStdString();

    const AtMessage seen = Copy();
    qunsetenv("XDG_CACHE_HOME");
    ASSERT_EQ(seen.texts.size(), 1);
    const QString message = seen.texts[0];
    EXPECT_TRUE(message.contains(QStringLiteral("2个文件已转换为MP3"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("以下文件无法转换：文件已损坏或格式不受支持\n  02 broken.flac")))
        << message.toStdString();
    EXPECT_EQ(EntryNames(stick + "/mp3"), QList<QByteArray>({"01 first.mp3", "03 third.mp3"}));
    EXPECT_EQ(ProbedTag(Probe(stick + "/mp3/03 third.mp3"), "title"), "Third");
    EXPECT_FALSE(EntryNames(root.Join("cache/Tarn/mp3")).isEmpty()) << "the MP3s are kept for the next stick";
}
