#include <gtest/gtest.h>
#include <unistd.h>

#include "categories/categoryfolders.h"
#include "settings/programfolder.h"
#include "support/tempfolder.h"

namespace {
class CategoryFoldersTest : public ::testing::Test {
  protected:
    void SetUp() override { SetProgramFolder(program.Path()); }
    void TearDown() override { SetProgramFolder({}); }

    TempFolder program;
};
}  // namespace

TEST_F(CategoryFoldersTest, ListsEverySubFolderHiddenOnesAndOddNamesIncludedInNaturalOrder) {
    const QByteArray notUtf8 = "\xff\xfe band";
    for (const QByteArray& name :
         {QByteArray("Music"), QByteArray(".hidden"), QByteArray("歌曲"), notUtf8, QByteArray("a,b|c\\d"),
          QByteArray("流行 10"), QByteArray("流行 2"), QByteArray("儿歌")})
        program.MakeFolder(name);
    program.WriteFile("song.mp3");
    program.WriteFile(".hidden-file");
    program.WriteFile("Tarn.ini", "[config]\n");
    TempFolder outside;
    symlink(outside.Path().constData(), program.Join("linked").constData());
    symlink(program.Join("song.mp3").constData(), program.Join("file-link").constData());
    symlink(program.Join("nowhere").constData(), program.Join("dangling").constData());

    // Case folded, digits by value, Chinese by pinyin and before Latin, names that are not
    // UTF-8 last.
    const QList<QByteArray> folders = {".hidden",  "儿歌",   "歌曲",  "流行 2", "流行 10",
                                       "a,b|c\\d", "linked", "Music", notUtf8};
    EXPECT_EQ(ListCategoryFolders(), folders);
}

TEST_F(CategoryFoldersTest, AFolderWithoutSubFoldersOrThatIsGoneGivesAnEmptyList) {
    program.WriteFile("tarn");
    EXPECT_TRUE(ListCategoryFolders().isEmpty());

    SetProgramFolder(program.Join("gone"));
    EXPECT_TRUE(ListCategoryFolders().isEmpty());
}
