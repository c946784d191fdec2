#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>

#include "locations/categoryfolders.h"
#include "platform/programfolder.h"
#include "support/tempfolder.h"
#include "window/checkrowmodel.h"

namespace {
class CategoryFoldersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetProgramFolder(program.Path());
        list.AddTextRow(QStringLiteral("left over"));
    }
    void TearDown() override { SetProgramFolder({}); }

    QList<QByteArray> Natives() const {
        QList<QByteArray> natives;
        for (int i = 0; i < list.Count(); ++i) natives.append(list.Row(i).native);
        return natives;
    }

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
    CheckRowModel list;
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
    symlink(outside.Path().constData(), program.Join("linked").constData());
    symlink(program.Join("song.mp3").constData(), program.Join("file-link").constData());
    symlink(program.Join("nowhere").constData(), program.Join("dangling").constData());

    ListCategoryFolders(list);

    const QList<QByteArray> folders = {"Music", ".hidden", "歌曲", notUtf8, "a,b|c\\d", "linked"};
    EXPECT_EQ(Natives(), ListingOrder(folders));
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.Text(i), QFile::decodeName(list.Row(i).native));
        EXPECT_FALSE(list.Ticked(i));
    }
}

TEST_F(CategoryFoldersTest, AFolderWithoutSubFoldersOrThatIsGoneGivesAnEmptyList) {
    program.WriteFile("tarn");
    ListCategoryFolders(list);
    EXPECT_EQ(list.Count(), 0);

    list.AddTextRow(QStringLiteral("left over"));
    SetProgramFolder(program.Join("gone"));
    ListCategoryFolders(list);
    EXPECT_EQ(list.Count(), 0);
}
