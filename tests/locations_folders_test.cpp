/*
 * Checks ListCategoryFolders against a temporary program folder. Before each test the fixture
 * points the program folder at a fresh temporary one with SetProgramFolder, and clears it again
 * afterwards. The expected list is read back with readdir, so the test holds the file system's own
 * listing order rather than a sorted one.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "locations/categoryfolders.h"
#include "platform/programfolder.h"
#include "support/tempfolder.h"

namespace {
class CategoryFoldersTest : public ::testing::Test {
  protected:
    void SetUp() override { SetProgramFolder(program.Path()); }
    void TearDown() override { SetProgramFolder({}); }

    // The names of the folder in the order the file system lists them, keeping only `wanted`.
    QList<QByteArray> ListingOrder(const QList<QByteArray>& wanted) const {
        QList<QByteArray> order;
        DIR* dir = opendir(program.Path().constData());
        while (const dirent* entry = readdir(dir))
            if (wanted.contains(QByteArray(entry->d_name))) order.append(entry->d_name);
        closedir(dir);
        return order;
    }

    TempFolder program;
};
}  // namespace

TEST_F(CategoryFoldersTest, ListsEverySubFolderHiddenOnesAndOddNamesIncludedInListingOrder) {
    const QByteArray notUtf8 = "\xff\xfe band";
    for (const QByteArray& name :
         {QByteArray("Music"), QByteArray(".hidden"), QByteArray("歌曲"), notUtf8, QByteArray("a,b|c\\d")})
        program.MakeFolder(name);
    program.WriteFile("song.mp3");
    program.WriteFile(".hidden-file");
    program.WriteFile("Tarn.ini", "[config]\n");
    TempFolder outside;
    // A link to a folder outside counts as a folder and is expected in the list. The links to a
    // file and to nowhere are not expected.
    symlink(outside.Path().constData(), program.Join("linked").constData());
    symlink(program.Join("song.mp3").constData(), program.Join("file-link").constData());
    symlink(program.Join("nowhere").constData(), program.Join("dangling").constData());

    const QList<QByteArray> folders = {"Music", ".hidden", "歌曲", notUtf8, "a,b|c\\d", "linked"};
    EXPECT_EQ(ListCategoryFolders(), ListingOrder(folders));
}

TEST_F(CategoryFoldersTest, AFolderWithoutSubFoldersOrThatIsGoneGivesAnEmptyList) {
    // A plain file on its own leaves no sub-folder to list.
    program.WriteFile("tarn");
    EXPECT_TRUE(ListCategoryFolders().isEmpty());

    // A program folder that does not exist gives an empty list, not a failure.
    SetProgramFolder(program.Join("gone"));
    EXPECT_TRUE(ListCategoryFolders().isEmpty());
}
