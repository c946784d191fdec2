// Songs a car stereo cannot play become MP3s it can: stereo, at 44.1 or 48 kHz, CBR, tagged as
// ID3v2.3 and ID3v1, with a small JPEG cover kept; a broken file fails with its reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include "convert/mp3convert.h"
#include "support/audiofixtures.h"
#include "support/tempfolder.h"

namespace {

// Every source gets these tags, including non-ASCII values, and each is read back from the MP3.
const QStringList kTags{"title=前奏曲", "artist=Some Artist", "album=第一张专辑", "album_artist=Band",
                        "track=3/12",   "disc=1/2",           "date=2019",        "genre=Rock"};

// Pairs what ConvertToMp3 returned with the path of the MP3 it wrote.
struct Made {
    Converted converted;
    QByteArray mp3;
};

// The MP3 is named after the source's complete base name in the same folder, so "hires.wav"
// becomes "hires.mp3". It is created and truncated here, then its descriptor goes to ConvertToMp3
// and is closed afterwards.
Made ConvertInto(const TempFolder& folder, const QByteArray& source, int kbps = 320) {
    Made made;
    made.mp3 = folder.Join(QFile::encodeName(QFileInfo(QFile::decodeName(source)).completeBaseName()) + ".mp3");
    const int fd = open(made.mp3.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    made.converted = ConvertToMp3(source, fd, Mp3Settings{kbps});
    close(fd);
    return made;
}

// Reads the whole file, or gives an empty array when it cannot be opened.
QByteArray Bytes(const QByteArray& path) {
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the first stream whose codec_type is audio. If none is found it returns an empty object,
// so the field checks fail rather than crash.
QJsonObject AudioOf(const QJsonObject& probe) {
    for (const QJsonValue& stream : probe["streams"].toArray())
        if (stream["codec_type"].toString() == "audio") return stream.toObject();
    return {};
}

// A cover is any stream whose disposition marks it as an attached picture.
bool HasCover(const QJsonObject& probe) {
    for (const QJsonValue& stream : probe["streams"].toArray())
        if (stream["disposition"].toObject()["attached_pic"].toInt() == 1) return true;
    return false;
}

// One test input: the tone's rate and channels, the ffmpeg options that make it, the MP3 rate
// expected, and whether its container carries every tag.
struct Source {
    const char* name;
    int rate;
    int channels;
    QStringList extra;  // ffmpeg's output options: codec, sample format
    int mp3Rate;
    bool allTags;  // RIFF INFO has no album artist or disc
};

}  // namespace

TEST(ConvertMp3, EachKindBecomesATaggedStereoMp3OfItsLength) {
    // Worked cases: 96 kHz becomes 44.1 kHz, while 44.1 and 48 kHz are kept. Mono and 6 channels
    // both come out as 2.
    const Source sources[] = {
        {"song.flac", 44100, 2, {}, 44100, true},
        {"hires.wav", 96000, 2, {"-c:a", "pcm_s24le"}, 44100, false},
        {"aac.m4a", 48000, 2, {"-c:a", "aac"}, 48000, true},
        {"vorbis.ogg", 44100, 1, {"-c:a", "libvorbis"}, 44100, true},
        {"surround.flac", 48000, 6, {}, 48000, true},
    };
    const TempFolder folder;
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        const QByteArray path = folder.Join(source.name);
        ASSERT_TRUE(MakeTone(path, 3, source.rate, source.channels, kTags, source.extra));
        const Made made = ConvertInto(folder, path);
        ASSERT_TRUE(made.converted) << int(made.converted.error);
        // The length must be within 60 ms of the 3 s tone.
        EXPECT_NEAR(double(made.converted.durationMs), 3000, 60);

        const QJsonObject probe = Probe(made.mp3);
        const QJsonObject audio = AudioOf(probe);
        EXPECT_EQ(audio["codec_name"].toString(), "mp3");
        EXPECT_EQ(audio["channels"].toInt(), 2);
        EXPECT_EQ(audio["sample_rate"].toString().toInt(), source.mp3Rate);
        // The default 320 kbps is checked as 320000 bits a second.
        EXPECT_EQ(audio["bit_rate"].toString().toInt(), 320000);
        EXPECT_NEAR(probe["format"]["duration"].toString().toDouble(), 3.0, 0.1);
        EXPECT_TRUE(DecodesCleanly(made.mp3));

        const QByteArray bytes = Bytes(made.mp3);
        EXPECT_TRUE(bytes.startsWith(QByteArray("ID3\x03\x00", 5))) << "an ID3v2.3 tag first";
        // An ID3v1 tag is a fixed 128 bytes at the end, starting with "TAG".
        EXPECT_EQ(bytes.mid(bytes.size() - 128, 3), "TAG") << "an ID3v1 tag last";
        EXPECT_EQ(ProbedTag(probe, "title"), QStringLiteral("前奏曲"));
        EXPECT_EQ(ProbedTag(probe, "artist"), "Some Artist");
        EXPECT_EQ(ProbedTag(probe, "album"), QStringLiteral("第一张专辑"));
        // The WAV source has no album artist or disc, and the MP3 must not invent them.
        EXPECT_EQ(ProbedTag(probe, "album_artist"), source.allTags ? "Band" : "");
        EXPECT_EQ(ProbedTag(probe, "track"), "3/12");
        EXPECT_EQ(ProbedTag(probe, "disc"), source.allTags ? "1/2" : "");
        EXPECT_EQ(ProbedTag(probe, "date"), "2019");
        EXPECT_EQ(ProbedTag(probe, "genre"), "Rock");
    }
}

TEST(ConvertMp3, TheBitRateSettingIsKeptWithinWhatMp3Has) {
    const TempFolder folder;
    const QByteArray path = folder.Join("song.flac");
    ASSERT_TRUE(MakeTone(path, 2));
    // 170 kbps is converted at 160. ValidMp3Kbps keeps 128 but gives 320 for 96 and for 999.
    const Made made = ConvertInto(folder, path, 170);
    ASSERT_TRUE(made.converted);
    EXPECT_EQ(AudioOf(Probe(made.mp3))["bit_rate"].toString().toInt(), 160000);
    EXPECT_EQ(ValidMp3Kbps(96), 320);
    EXPECT_EQ(ValidMp3Kbps(128), 128);
    EXPECT_EQ(ValidMp3Kbps(999), 320);
}

// Head units show a small JPEG and choke on a PNG or a large picture.
TEST(ConvertMp3, OnlyASmallJpegCoverIsKept) {
    struct Cover {
        const char* picture;
        int side;
        bool kept;
    };
    // The same 300-pixel picture is kept as a JPEG but dropped as a PNG, and a 1500-pixel JPEG is
    // dropped.
    const Cover covers[] = {{"small.jpg", 300, true}, {"cover.png", 300, false}, {"large.jpg", 1500, false}};
    const TempFolder folder;
    for (const Cover& cover : covers) {
        SCOPED_TRACE(cover.picture);
        const QByteArray picture = folder.Join(cover.picture);
        ASSERT_TRUE(MakePicture(picture, cover.side, cover.side));
        if (cover.side > 1000) {  // the bound is the bytes, not the pixels
            ASSERT_GT(QFileInfo(QFile::decodeName(picture)).size(), 500 * 1024);
        }
        const QByteArray tone = folder.Join("plain.flac");
        ASSERT_TRUE(MakeTone(tone, 1));
        const QByteArray song = folder.Join("covered.flac");
        // ffmpeg copies the tone and the picture unchanged into a new FLAC, marking the picture as
        // attached. The next line confirms the source has its cover.
        ASSERT_TRUE(RunFfmpeg({"-i", QFile::decodeName(tone), "-i", QFile::decodeName(picture), "-map", "0", "-map",
                               "1", "-c", "copy", "-disposition:v", "attached_pic", QFile::decodeName(song)}));
        ASSERT_TRUE(HasCover(Probe(song)));
        const Made made = ConvertInto(folder, song);
        ASSERT_TRUE(made.converted);
        EXPECT_EQ(HasCover(Probe(made.mp3)), cover.kept);
    }
}

TEST(ConvertMp3, ABrokenFileFailsAsUndecodable) {
    const TempFolder folder;
    const QByteArray good = folder.Join("good.flac");
    ASSERT_TRUE(MakeTone(good, 3));
    QByteArray flac = Bytes(good);
    struct Broken {
        const char* name;
        QByteArray bytes;
        ConvertError error;
    };
    QByteArray damaged = flac;
    // Overwrites 4096 bytes from a third of the way in while the header stays whole, so decoding
    // fails partway through.
    for (qsizetype i = damaged.size() / 3; i < damaged.size() / 3 + 4096; ++i) damaged[i] = char(i * 7);
    // Noise, a cut-off header, damage inside the file and an empty file all give Undecodable. Only
    // a missing file gives Unreadable.
    const Broken broken[] = {
        {"noise.flac", QByteArray(20000, 'x'), ConvertError::Undecodable},
        {"header.flac", flac.left(200), ConvertError::Undecodable},
        {"damaged.flac", damaged, ConvertError::Undecodable},
        {"empty.flac", QByteArray(), ConvertError::Undecodable},
    };
    for (const Broken& file : broken) {
        SCOPED_TRACE(file.name);
        folder.WriteFile(file.name, file.bytes);
        EXPECT_EQ(ConvertInto(folder, folder.Join(file.name)).converted.error, file.error);
    }
    EXPECT_EQ(ConvertInto(folder, folder.Join("absent.flac")).converted.error, ConvertError::Unreadable);
}

TEST(ConvertMp3, TheEstimateIsTheBitRateTimesTheDuration) {
    const TempFolder folder;
    const QByteArray path = folder.Join("long.flac");
    ASSERT_TRUE(MakeTone(path, 10));
    // 10 s at 320 kbps is 400,000 bytes of audio. The estimate may not be below the real size, nor
    // 40000 or more bytes over it.
    const std::optional<qint64> estimate = EstimatedMp3Bytes(path, Mp3Settings{320});
    ASSERT_TRUE(estimate);
    const Made made = ConvertInto(folder, path);
    ASSERT_TRUE(made.converted);
    const qint64 actual = QFileInfo(QFile::decodeName(made.mp3)).size();
    EXPECT_GE(*estimate, actual);
    EXPECT_LT(*estimate, actual + 40000);
    // Bytes that are not audio give no estimate.
    folder.WriteFile("noise.flac", QByteArray(5000, 'x'));
    EXPECT_FALSE(EstimatedMp3Bytes(folder.Join("noise.flac"), Mp3Settings{}));
}
