// What Tarn.ini keeps of the user's choices: the extension list edited one extension at a time,
// and the last choices in [state], read back leniently.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <expected>

#include "settings/config.h"
#include "settings/extensionlist.h"
#include "settings/lastchoices.h"
#include "settings/programfolder.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"

namespace {
class Kept : public ::testing::Test {
  protected:
    void SetUp() override { SetProgramFolder(folder.Path()); }
    void TearDown() override { SetProgramFolder({}); }
    void Store(const QByteArray& bytes) const { folder.WriteFile("Tarn.ini", bytes); }
    QByteArray Stored() const { return ReadBytes(folder.Join("Tarn.ini")); }

    TempFolder folder;
};

using Listed = std::expected<QStringList, ExtensionRefusal>;

TEST(TypedExtension, IsTakenInLowerCaseWithoutItsDotOrRefused) {
    const struct {
        const char* typed;
        std::expected<QString, ExtensionRefusal> taken;
    } cases[] = {
        {"flac", QStringLiteral("flac")},
        {" .FLAC ", QStringLiteral("flac")},
        {"*.m4a", QStringLiteral("m4a")},
        {"mp3_hd-2", QStringLiteral("mp3_hd-2")},
        {"", std::unexpected(ExtensionRefusal::Empty)},
        {"*.", std::unexpected(ExtensionRefusal::Empty)},
        {"m p3", std::unexpected(ExtensionRefusal::NotAName)},
        {"a.b", std::unexpected(ExtensionRefusal::NotAName)},
        {"a&b", std::unexpected(ExtensionRefusal::NotAName)},  // would join two in the search's filter
        {"歌", std::unexpected(ExtensionRefusal::NotAName)},
        {"abcdefghijklmnopq", std::unexpected(ExtensionRefusal::NotAName)},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtensionFromTyped(QString::fromUtf8(c.typed)), c.taken) << c.typed;
}

TEST_F(Kept, ExtensionsAreAddedAndRemovedInTheStoredList) {
    Store("[config]\r\n扩展名=wav.ogg.flac\r\n");  // "wav" before the first dot is no extension
    EXPECT_EQ(ExtensionList(), (QStringList{"ogg", "flac"}));
    EXPECT_EQ(AddExtension("m4a"), Listed(QStringList{"ogg", "flac", "m4a"}));
    EXPECT_EQ(Stored(), "[config]\r\n扩展名=wav.ogg.flac.m4a\r\n");
    EXPECT_EQ(AddExtension("FLAC"), Listed(std::unexpected(ExtensionRefusal::AlreadyThere)));
    EXPECT_EQ(AddExtension("mp3"), Listed(std::unexpected(ExtensionRefusal::AlreadyThere)));
    EXPECT_EQ(RemoveExtension("flac"), Listed(QStringList{"ogg", "m4a"}));
    EXPECT_EQ(RemoveExtension("ogg"), Listed(QStringList{"m4a"}));
    EXPECT_EQ(RemoveExtension("m4a"), Listed(std::unexpected(ExtensionRefusal::LastOne)));
    EXPECT_EQ(Stored(), "[config]\r\n扩展名=wav.m4a\r\n");
}

// A value is read to 254 bytes: a list that would grow past them is refused whole.
TEST_F(Kept, ListThatWouldNoLongerBeReadWholeIsFull) {
    QByteArray list;
    for (int i = 0; list.size() + 5 <= 250; ++i) list += ".e" + QByteArray::number(1000 + i).right(3);
    Store("[config]\n扩展名=" + list + "\n");
    const QByteArray before = Stored();
    EXPECT_EQ(AddExtension("flac"), Listed(std::unexpected(ExtensionRefusal::ListFull)));
    EXPECT_EQ(Stored(), before);
    const Listed added = AddExtension("m4");  // a shorter one still fits
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, ExtensionList());
}

TEST_F(Kept, NothingKeptReadsAsNeverChosen) {
    const LastChoices last = ReadLastChoices();
    EXPECT_EQ(last.extensions, std::nullopt);
    EXPECT_EQ(last.source, std::nullopt);
    EXPECT_TRUE(last.folders.isEmpty());
    EXPECT_EQ(last.output, std::nullopt);
}

TEST_F(Kept, ChoicesComeBackAsKept) {
    Store("[config]\n扩展名=.avi\n");
    KeepTickedExtensions({});
    EXPECT_EQ(ReadLastChoices().extensions, QStringList()) << "none ticked is a choice too";
    KeepTickedExtensions({"mp3", "", "avi"});
    KeepSourceKind(PlaceKind::RemovableDrives);
    KeepOutputKind(PlaceKind::CategoryFolders);
    KeepTickedFolders({"老歌", "流行 金曲", "bad\nname", QByteArray("\xff\xfe"), "儿歌"});
    EXPECT_EQ(Stored(),
              "[config]\n扩展名=.avi\n[state]\n勾选扩展名=.mp3..avi\n来源=移动磁盘\n输出=本地目录\n"
              "勾选目录=老歌/流行 金曲/儿歌\n");
    const LastChoices last = ReadLastChoices();
    EXPECT_EQ(last.extensions, (QStringList{"mp3", "", "avi"}));
    EXPECT_EQ(last.source, PlaceKind::RemovableDrives);
    EXPECT_EQ(last.output, PlaceKind::CategoryFolders);
    EXPECT_EQ(last.folders, (QList<QByteArray>{"老歌", "流行 金曲", "儿歌"}));
}

// Names past what a value holds are left out whole, never cut into another folder's name.
TEST_F(Kept, FoldersBeyondWhatAValueHoldsAreLeftOut) {
    QList<QByteArray> names;
    for (int i = 0; i < 30; ++i) names << "文件夹" + QByteArray::number(i);  // 10 or 11 bytes each
    KeepTickedFolders(names);
    const QList<QByteArray> back = ReadLastChoices().folders;
    ASSERT_GT(back.size(), 15);
    ASSERT_LT(back.size(), 30);
    EXPECT_EQ(back, names.first(back.size()));
}
}  // namespace
