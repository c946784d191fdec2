#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <optional>
#include <ostream>
#include <vector>

#include "settings/config.h"
#include "settings/drivelayoutsetting.h"
#include "settings/programfolder.h"
#include "settings/verifysetting.h"
#include "support/filefixtures.h"
#include "support/logcapture.h"
#include "support/tempfolder.h"

// Readable failure messages: bytes escaped, text as UTF-8.
void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toPercentEncoding(" ;=[]'\"").toStdString() << '"';
}
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {
const QString kKey = QStringLiteral("扩展名");
const QString kDefaultList = QStringLiteral(".mp4.3gp.avi.wma.wmv.wav.mid.ra.rm.ram.rmvb.mgp.mpeg.mpe.mov");

// Code page 936 bytes, spelled out so that the fixtures do not depend on our own encoder.
const QByteArray kGbkKey("\xC0\xA9\xD5\xB9\xC3\xFB");  // 扩展名
const QByteArray kGbkZhong("\xD6\xD0");                // 中
const QByteArray kGbkZhongWen("\xD6\xD0\xCE\xC4");     // 中文
const QByteArray kGbkSettings("\xC9\xE8\xD6\xC3");     // 设置
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// A program folder of its own for every test, holding Tarn.ini.
class SettingsFile : public ::testing::Test {
  protected:
    void SetUp() override { SetProgramFolder(folder.Path()); }
    void TearDown() override { SetProgramFolder({}); }

    QByteArray IniPath() const { return folder.Join("Tarn.ini"); }
    void Store(const QByteArray& bytes) const { folder.WriteFile("Tarn.ini", bytes); }
    QByteArray Stored() const { return ReadBytes(IniPath()); }

    // Nothing but Tarn.ini may be left in the folder: no temporary file of a write.
    void ExpectOnlyTheIni() const { EXPECT_EQ(EntryNames(folder.Path()), QList<QByteArray>{"Tarn.ini"}); }

    TempFolder folder;
};

// ---- A fresh folder ----

TEST_F(SettingsFile, WriteInFreshFolderMakesUtf8FileWithSection) {
    EXPECT_EQ(ReadConfig(kKey), "");
    WriteConfig(kKey, kDefaultList);
    EXPECT_EQ(Stored(), "[config]\n扩展名=" + kDefaultList.toUtf8() + "\n");
    EXPECT_EQ(ReadConfig(kKey), kDefaultList);
    ExpectOnlyTheIni();
}

TEST_F(SettingsFile, SecondKeyJoinsTheSectionOfTheFirst) {
    WriteConfig(kKey, ".mp3");
    WriteConfig("other", "1");
    EXPECT_EQ(Stored(), "[config]\n扩展名=.mp3\nother=1\n");
    EXPECT_EQ(ReadConfig(kKey), ".mp3");
    EXPECT_EQ(ReadConfig("other"), "1");
}

// ---- Reading ----

struct ReadCase {
    const char* what;
    QByteArray file;
    QString key;
    QString expected;
};

TEST_F(SettingsFile, ReadFollowsProfileRules) {
    const std::vector<ReadCase> cases = {
        {"stored value", "[config]\n扩展名=.mp3.flac\n", kKey, ".mp3.flac"},
        {"empty value", "[config]\n扩展名=\n", kKey, ""},
        {"empty file", "", kKey, ""},
        {"key absent", "[config]\nother=1\n", kKey, ""},
        {"key in another section", "[other]\n扩展名=.mp3\n", kKey, ""},
        {"key before any section", "扩展名=.mp3\n[config]\n", kKey, ""},
        {"longer key of the same start", "[config]\n扩展名2=.mp3\n", kKey, ""},
        {"key line without =", "[config]\n扩展名\n", kKey, ""},
        {"commented-out key", "[config]\n;扩展名=.mp3\n", kKey, ""},
        {"section name case", "[CONFIG]\n扩展名=.mp3\n", kKey, ".mp3"},
        {"key name case", "[Config]\nExtList=.mp3\n", "extlist", ".mp3"},
        {"key asked with spaces", "[config]\nlist=.mp3\n", "  list ", ".mp3"},
        {"spaces and tabs around names and value", " \t[ config ]\t\n\t 扩展名 \t=  .mp3 .avi \t\n", kKey, ".mp3 .avi"},
        {"ideographic space is text", "[config]\n扩展名=\xE3\x80\x80.mp3\n", kKey, "\u3000.mp3"},
        {"CRLF line ends", "[config]\r\n扩展名=.mp3\r\nx=1\r\n", kKey, ".mp3"},
        {"last line without end", "[config]\n扩展名=.mp3", kKey, ".mp3"},
        {"= inside the value", "[config]\n扩展名=a=b\n", kKey, "a=b"},
        {"first key wins", "[config]\n扩展名=.first\n扩展名=.second\n", kKey, ".first"},
        {"first section wins", "[config]\n扩展名=.first\n[config]\n扩展名=.second\n", kKey, ".first"},
        {"only the first section counts", "[config]\nx=1\n[config]\n扩展名=.second\n", kKey, ""},
        {"section after another", "[a]\n扩展名=.a\n[config]\n扩展名=.mp3\n[b]\n扩展名=.b\n", kKey, ".mp3"},
        {"double quotes dropped", "[config]\n扩展名=\".mp3 \"\n", kKey, ".mp3 "},
        {"single quotes dropped", "[config]\n扩展名='.mp3'\n", kKey, ".mp3"},
        {"unmatched quote kept", "[config]\n扩展名=\".mp3\n", kKey, "\".mp3"},
        {"cut at first NUL", QByteArray("[config]\n扩展名=.mp3\0.avi\n", 27), kKey, ".mp3"},
        {"UTF-8 byte order mark", kUtf8Bom + "[config]\n扩展名=.mp3\n", kKey, ".mp3"},
        {"code page 936 file", "[config]\r\n" + kGbkKey + "=." + kGbkZhongWen + "\r\n", kKey, ".中文"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        Store(c.file);
        EXPECT_EQ(ReadConfig(c.key), c.expected);
    }
}

// A value is cut to 254 bytes of the file's own text and never inside a character.
struct CutCase {
    const char* what;
    bool cp936;  // the file in code page 936 rather than UTF-8
    QByteArray storedValue;
    QString expected;
};

TEST_F(SettingsFile, LongValueIsCutAtCharacterBoundary) {
    const QByteArray zhong = QString("中").toUtf8();  // 3 bytes in UTF-8
    const QByteArray smile = QString("😀").toUtf8();   // 4 bytes, two UTF-16 units
    const std::vector<CutCase> cases = {
        {"254 ASCII bytes kept", false, QByteArray("a").repeated(254), QString("a").repeated(254)},
        {"255 ASCII bytes", false, QByteArray("a").repeated(255), QString("a").repeated(254)},
        {"UTF-8 filling 254 exactly", false, "ab" + zhong.repeated(84), "ab" + QString("中").repeated(84)},
        {"UTF-8 character across 254", false, zhong.repeated(85), QString("中").repeated(84)},
        {"UTF-8 character across 254, shifted", false, "a" + zhong.repeated(85), "a" + QString("中").repeated(84)},
        {"UTF-8 four-byte characters", false, smile.repeated(64), QString("😀").repeated(63)},
        {"cp936 filling 254 exactly", true, kGbkZhong.repeated(127), QString("中").repeated(127)},
        {"cp936 character across 254", true, "a" + kGbkZhong.repeated(127), "a" + QString("中").repeated(126)},
        {"cp936 over 254", true, kGbkZhong.repeated(200), QString("中").repeated(127)},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        Store("[config]\r\n" + (c.cp936 ? kGbkKey : kKey.toUtf8()) + "=" + c.storedValue + "\r\nnext=1\r\n");
        EXPECT_EQ(ReadConfig(kKey), c.expected);
    }
}

// ---- Writing keeps every other byte ----

struct WriteCase {
    const char* what;
    QByteArray before;
    QByteArray after;
    QString key = kKey;
};

TEST_F(SettingsFile, WriteChangesOnlyTheKeysLine) {
    const std::vector<WriteCase> cases = {
        {"value replaced, everything around kept",
         "; 设置 for Tarn\n[other]\n扩展名=.x\n\n[Config]\n  a = 1\n  扩展名 =  .old\r\nb=2\n; end\n[more]\nc=3",
         "; 设置 for Tarn\n[other]\n扩展名=.x\n\n[Config]\n  a = 1\n  扩展名 =.new\r\nb=2\n; end\n[more]\nc=3"},
        {"key added after the section's last key", "[config]\na=1\n\n; about other\n[other]\nb=2\n",
         "[config]\na=1\n扩展名=.new\n\n; about other\n[other]\nb=2\n"},
        {"key added to a bare header at the end", "[config]", "[config]\n扩展名=.new\n"},
        {"key added before a commented-out one", "[config]\n;扩展名=.x\n", "[config]\n扩展名=.new\n;扩展名=.x\n"},
        {"section added at the end with the file's line ends", "[other]\r\nb=2\r\n",
         "[other]\r\nb=2\r\n[config]\r\n扩展名=.new\r\n"},
        {"section added after a last line without end", "[other]\nb=2", "[other]\nb=2\n[config]\n扩展名=.new\n"},
        {"section added to an empty file", "", "[config]\n扩展名=.new\n"},
        {"byte order mark kept", kUtf8Bom + "[config]\n扩展名=.old\n", kUtf8Bom + "[config]\n扩展名=.new\n"},
        {"only the first of two keys", "[config]\n扩展名=.a\n扩展名=.b\n", "[config]\n扩展名=.new\n扩展名=.b\n"},
        {"only the first of two sections", "[config]\nx=1\n[config]\n扩展名=.b\n",
         "[config]\nx=1\n扩展名=.new\n[config]\n扩展名=.b\n"},
        {"key line without = gets one", "[config]\n扩展名\nz=1\n", "[config]\n扩展名=.new\nz=1\n"},
        {"key of other case keeps its spelling", "[CONFIG]\nEXT = .old\n", "[CONFIG]\nEXT =.new\n", "ext"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        Store(c.before);
        WriteConfig(c.key, ".new");
        EXPECT_EQ(Stored(), c.after);
        EXPECT_EQ(ReadConfig(c.key), ".new");
        ExpectOnlyTheIni();
    }
}

TEST_F(SettingsFile, Cp936FileFromWindowsStaysCp936) {
    const QByteArray head =
        "; " + kGbkSettings + "\r\n[" + kGbkZhongWen + "]\r\n" + kGbkKey + "=" + kGbkZhongWen + "\r\n\r\n[config]\r\n";
    const QByteArray tail = "\r\nother=" + kGbkZhong + "\r\n";
    Store(head + kGbkKey + "=.mp3.avi" + tail);
    EXPECT_EQ(ReadConfig(kKey), ".mp3.avi");

    WriteConfig(kKey, ".mp3.中文");
    EXPECT_EQ(Stored(), head + kGbkKey + "=.mp3." + kGbkZhongWen + tail);
    EXPECT_EQ(ReadConfig(kKey), ".mp3.中文");
    EXPECT_EQ(ReadConfig("other"), "中");

    // A key new to the file is written in the file's code page as well.
    WriteConfig("名", "文");
    EXPECT_EQ(Stored(),
              head + kGbkKey + "=.mp3." + kGbkZhongWen + "\r\nother=" + kGbkZhong + "\r\n\xC3\xFB=\xCE\xC4\r\n");
}

TEST_F(SettingsFile, SameValueLeavesFileUntouched) {
    Store("[config]\n扩展名=.mp3\n");
    struct stat before;
    ASSERT_EQ(stat(IniPath().constData(), &before), 0);
    WriteConfig(kKey, ".mp3");
    struct stat after;
    ASSERT_EQ(stat(IniPath().constData(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(SettingsFile, WriteKeepsPermissionsAndSymbolicLink) {
    folder.MakeFolder("real");
    folder.WriteFile("real/settings.ini", "[config]\n扩展名=.old\n");
    ASSERT_EQ(chmod(folder.Join("real/settings.ini").constData(), 0604), 0);
    ASSERT_EQ(symlink("real/settings.ini", IniPath().constData()), 0);

    WriteConfig(kKey, ".new");

    struct stat link;
    ASSERT_EQ(lstat(IniPath().constData(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(ReadBytes(folder.Join("real/settings.ini")), "[config]\n扩展名=.new\n");
    struct stat target;
    ASSERT_EQ(stat(folder.Join("real/settings.ini").constData(), &target), 0);
    EXPECT_EQ(target.st_mode & 07777, 0604u);
    EXPECT_EQ(EntryNames(folder.Join("real")), QList<QByteArray>{"settings.ini"});
}

TEST_F(SettingsFile, KeyOrValueThatCannotBeStoredAsOneLine) {
    for (const QString& key :
         {QString(""), QString("  "), QString("a=b"), QString("[config]"), QString(";x"), QString("a\nb")}) {
        SCOPED_TRACE(key.toStdString());
        WriteConfig(key, ".mp3");
        EXPECT_TRUE(EntryNames(folder.Path()).isEmpty());
        EXPECT_EQ(ReadConfig(key), "");
    }
    // A line break would start a new line that reads as a key or section of its own.
    WriteConfig(kKey, ".mp3\n[config]\nx=1");
    WriteConfig("b", "x\r\ny");
    WriteConfig("c", QString::fromUtf8("z\0w", 3));
    EXPECT_EQ(Stored(), "[config]\n扩展名=.mp3\nb=x\nc=z\n");
}

// ---- Files that must not be harmed ----

TEST_F(SettingsFile, UnusableFileIsReadAsAbsentAndLeftAlone) {
    QByteArray garbage;
    for (int i = 0; i < 65536; ++i) garbage += char((i * 7 + i / 256) & 0xFF);
    const QByteArray header = "[config]\n扩展名=.mp3\n";
    const QByteArray huge = header + (QByteArray(1023, 'x') + '\n').repeated(3 * 1024);
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"binary garbage", garbage},
        {"neither UTF-8 nor code page 936", header + "\xFF\xFE\x80\n"},
        {"several megabytes", huge},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        Store(bytes);
        EXPECT_EQ(ReadConfig(kKey), "");
        WriteConfig(kKey, kDefaultList);
        EXPECT_EQ(Stored(), bytes);
        ExpectOnlyTheIni();
    }
}

TEST_F(SettingsFile, LargeTextFileUnderTheLimitIsReadAndEditedInPlace) {
    const QByteArray filler = ("; " + QByteArray(60, 'y') + "\r\n").repeated(15000);  // about 930 KB
    const QByteArray line(900, 'v');
    Store(filler + "[config]\r\n扩展名=" + line + "\r\n");
    EXPECT_EQ(ReadConfig(kKey), QString(line.left(254)));
    WriteConfig(kKey, ".mp3");
    EXPECT_EQ(Stored(), filler + "[config]\r\n扩展名=.mp3\r\n");
}

TEST_F(SettingsFile, FolderOrPipeInPlaceOfTheFile) {
    folder.MakeFolder("Tarn.ini");
    EXPECT_EQ(ReadConfig(kKey), "");
    WriteConfig(kKey, kDefaultList);
    struct stat st;
    ASSERT_EQ(stat(IniPath().constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ASSERT_EQ(rmdir(IniPath().constData()), 0);

    // Opening a pipe that no one writes to must not hang.
    ASSERT_EQ(mkfifo(IniPath().constData(), 0644), 0);
    EXPECT_EQ(ReadConfig(kKey), "");
    WriteConfig(kKey, kDefaultList);
    ASSERT_EQ(lstat(IniPath().constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ExpectOnlyTheIni();
}

TEST_F(SettingsFile, MissingProgramFolder) {
    SetProgramFolder(folder.Join("gone"));
    EXPECT_EQ(ReadConfig(kKey), "");
    WriteConfig(kKey, kDefaultList);
    EXPECT_EQ(ReadConfig(kKey), "");
    EXPECT_TRUE(EntryNames(folder.Path()).isEmpty());
}

// ---- Folders that refuse writes ----

// A small tmpfs of its own, so that a read-only or full folder can be made even when the tests
// run as root, for whom permission bits do not stop a write.
class SmallFileSystem : public SettingsFile {
  protected:
    void SetUp() override {
        SettingsFile::SetUp();
        mountPoint = folder.Join("fs");
        folder.MakeFolder("fs");
        if (mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=8k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        mounted = true;
        SetProgramFolder(mountPoint);
    }
    void TearDown() override {
        if (mounted) umount(mountPoint.constData());
        SettingsFile::TearDown();
    }
    void MakeReadOnly() const {
        ASSERT_EQ(mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    }
    QByteArray MountedIni() const { return mountPoint + "/Tarn.ini"; }
    void StoreMounted(const QByteArray& bytes) const { folder.WriteFile("fs/Tarn.ini", bytes); }

    QByteArray mountPoint;
    bool mounted = false;
};

TEST_F(SmallFileSystem, ReadOnlyFolderWithoutFile) {
    MakeReadOnly();
    WriteConfig(kKey, kDefaultList);
    EXPECT_EQ(ReadConfig(kKey), "");
    EXPECT_TRUE(EntryNames(mountPoint).isEmpty());
}

TEST_F(SmallFileSystem, ReadOnlyFolderWithFile) {
    StoreMounted("[config]\n扩展名=.mp3\n");
    MakeReadOnly();
    LogCapture log;
    WriteConfig(kKey, kDefaultList);
    EXPECT_TRUE(log.Has({"tarn.settings", MountedIni(), "Read-only file system"}))
        << log.Lines().join('\n').toStdString();
    EXPECT_EQ(ReadConfig(kKey), ".mp3");
    EXPECT_EQ(ReadBytes(MountedIni()), "[config]\n扩展名=.mp3\n");
}

TEST_F(SmallFileSystem, FullFolderKeepsOldFileWhole) {
    StoreMounted("[config]\n扩展名=.mp3\n");
    LogCapture log;
    WriteConfig(kKey, QString("x").repeated(64 * 1024));
    EXPECT_TRUE(log.Has({"tarn.settings", MountedIni(), "No space left on device"}))
        << log.Lines().join('\n').toStdString();
    EXPECT_EQ(ReadBytes(MountedIni()), "[config]\n扩展名=.mp3\n");
    EXPECT_EQ(EntryNames(mountPoint), QList<QByteArray>{"Tarn.ini"});
}
}  // namespace

namespace {

// Copies are checked unless the file turns the check off with 校验=0.
TEST_F(SettingsFile, ChecksAreOnUnlessTurnedOff) {
    struct Case {
        QByteArray file;
        bool verify;
    } const cases[] = {
        {"", true},
        {"[config]\n校验=1\n", true},
        {"[config]\n校验 = 0 \n", false},
        {"[config]\n校验=0\n", false},
        {"[other]\n校验=0\n", true},
        {"[config]\n校验=否\n", true},
    };
    for (const Case& c : cases) {
        Store(c.file);
        EXPECT_EQ(VerifyCopies(), c.verify) << c.file.constData();
    }
}

// The limit of files a folder: absent or not a whole number is not chosen, 0 is one folder.
TEST_F(SettingsFile, FilesPerFolderReadsAWholeNumberOrNothing) {
    struct Case {
        QByteArray file;
        std::optional<int> files;
    } const cases[] = {
        {"", std::nullopt},
        {"[config]\n每个文件夹最多=255\n", 255},
        {"[config]\n每个文件夹最多 = 0 \n", 0},
        {"[config]\n每个文件夹最多=999\r\n", 999},
        {"[config]\n每个文件夹最多=\n", std::nullopt},
        {"[config]\n每个文件夹最多=很多\n", std::nullopt},
        {"[config]\n每个文件夹最多=-5\n", std::nullopt},
        {"[config]\n每个文件夹最多=99999999999\n", std::nullopt},
        {"[other]\n每个文件夹最多=255\n", std::nullopt},
    };
    for (const Case& c : cases) {
        Store(c.file);
        EXPECT_EQ(FilesPerFolderSetting(), c.files) << c.file.constData();
    }
}

// Both keys are written as every key is: the file's own encoding and line ends, the other
// lines as they were; what is written reads back.
TEST_F(SettingsFile, LayoutKeysKeepTheFilesEncodingAndLineEnds) {
    Store("[config]\r\n" + kGbkKey + "=.mp3\r\n");
    SetFilesPerFolderSetting(255);
    SetAlbumFoldersSetting(true);
    EXPECT_EQ(Stored(), "[config]\r\n" + kGbkKey + "=.mp3\r\n" +
                            QByteArray("\xC3\xBF\xB8\xF6\xCE\xC4\xBC\xFE\xBC\xD0\xD7\xEE\xB6\xE0=255\r\n") +
                            "\xB2\xBC\xBE\xD6=\xD7\xA8\xBC\xAD\r\n");
    EXPECT_EQ(FilesPerFolderSetting(), 255);
    EXPECT_TRUE(AlbumFoldersSetting());

    Store("[config]\n布局=专辑\n");
    SetAlbumFoldersSetting(false);
    SetFilesPerFolderSetting(0);
    EXPECT_EQ(Stored(), "[config]\n布局=扩展名\n每个文件夹最多=0\n");
    EXPECT_FALSE(AlbumFoldersSetting());
    EXPECT_EQ(FilesPerFolderSetting(), 0);
    ExpectOnlyTheIni();
}

}  // namespace
