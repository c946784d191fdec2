/*
 * Tests how the program folder's subfolders are listed as categories, how a category name maps to
 * a path, and how a new category folder is made or refused. Each test points the program folder at
 * a fresh temporary folder in SetUp and clears it in TearDown, so the category calls see only what
 * the test builds. ListCategoryFolders goes through LookAtCategories with the shared timeout and
 * keeps just the names, in the order given, so order is checked too.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <expected>
#include <optional>

#include "categories/categoryfolders.h"
#include "categories/folderlook.h"
#include "settings/programfolder.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"

namespace {
// The names of the categories as the list shows them.
QList<QByteArray> ListCategoryFolders() {
    QList<QByteArray> names;
    for (const Category& category : LookAtCategories(kFolderLookTimeoutMs)) names.append(category.name);
    return names;
}

class CategoryFoldersTest : public ::testing::Test {
  protected:
    // The program folder is set before any category call. TearDown resets it to empty so later
    // tests never see a removed temporary folder.
    void SetUp() override { SetProgramFolder(program.Path()); }
    void TearDown() override { SetProgramFolder({}); }

    TempFolder program;
};
}  // namespace

TEST_F(CategoryFoldersTest, ListsEverySubFolderHiddenOnesAndOddNamesIncludedInNaturalOrder) {
    // This name is not valid UTF-8; it must still be listed, and sorted last.
    const QByteArray notUtf8 = "\xff\xfe band";
    for (const QByteArray& name :
         {QByteArray("Music"), QByteArray(".hidden"), QByteArray("歌曲"), notUtf8, QByteArray("a,b|c\\d"),
          QByteArray("流行 10"), QByteArray("流行 2"), QByteArray("儿歌")})
        program.MakeFolder(name);
    // Plain files, hidden ones included, never become categories.
    program.WriteFile("song.mp3");
    program.WriteFile(".hidden-file");
    program.WriteFile("Tarn.ini", "[config]\n");
    TempFolder outside;
    // A link to a folder is listed as a category; a link to a file and a dangling link are not.
    symlink(outside.Path().constData(), program.Join("linked").constData());
    symlink(program.Join("song.mp3").constData(), program.Join("file-link").constData());
    symlink(program.Join("nowhere").constData(), program.Join("dangling").constData());

    // Case folded, digits by value, Chinese by pinyin and before Latin, names that are not
    // UTF-8 last.
    const QList<QByteArray> folders = {".hidden",  "儿歌",   "歌曲",  "流行 2", "流行 10",
                                       "a,b|c\\d", "linked", "Music", notUtf8};
    // "流行 2" before "流行 10" shows that digits compare by value.
    EXPECT_EQ(ListCategoryFolders(), folders);
}

// A program folder holding only a file, or one that does not exist, gives an empty list rather
// than an error.
TEST_F(CategoryFoldersTest, AFolderWithoutSubFoldersOrThatIsGoneGivesAnEmptyList) {
    program.WriteFile("tarn");
    EXPECT_TRUE(ListCategoryFolders().isEmpty());

    SetProgramFolder(program.Join("gone"));
    EXPECT_TRUE(ListCategoryFolders().isEmpty());
}

// One entry of the program folder, or none: a name that would lead elsewhere has no path.
TEST_F(CategoryFoldersTest, APathIsOnlyForANameThatIsOneEntryOfTheProgramFolder) {
    EXPECT_EQ(CategoryFolderPath("流行金曲"), program.Join("流行金曲"));
    EXPECT_EQ(CategoryFolderPath(" a,b|c\\d "), program.Join(" a,b|c\\d "));
    // The explicit length 3 keeps the NUL inside "a\0b"; the plain literal would end at it.
    for (const QByteArray& name : {QByteArray(), QByteArray("."), QByteArray(".."), QByteArray("a/b"),
                                   QByteArray("../up"), QByteArray("a\0b", 3)})
        EXPECT_EQ(CategoryFolderPath(name), std::nullopt) << name.toStdString();
}

TEST_F(CategoryFoldersTest, ANewFolderIsMadeOrRefusedWithItsReason) {
    program.MakeFolder("老歌");
    program.WriteFile("song.mp3");
    struct Case {
        QByteArray name;
        std::optional<CategoryRefusal> refusal;  // nullopt: made
    };
    // 255 bytes is made and 256 is TooLong. Exists also covers a plain file of that name, and a
    // NUL is refused like a slash.
    const Case cases[] = {
        {"新歌", std::nullopt},
        {" 新歌 ", std::nullopt},
        {QByteArray(255, 'a'), std::nullopt},
        {"", CategoryRefusal::Blank},
        {" \t ", CategoryRefusal::Blank},
        {".", CategoryRefusal::DotName},
        {"..", CategoryRefusal::DotName},
        {"a/b", CategoryRefusal::HoldsSlash},
        {"/tmp", CategoryRefusal::HoldsSlash},
        {QByteArray("a\0b", 3), CategoryRefusal::HoldsSlash},
        {QByteArray(256, 'a'), CategoryRefusal::TooLong},
        {"老歌", CategoryRefusal::Exists},
        {"song.mp3", CategoryRefusal::Exists},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The listing is read before each attempt so that a refusal can be checked to change
        // nothing.
        const QList<QByteArray> before = ListCategoryFolders();
        const std::expected<void, CategoryFailure> made = MakeCategoryFolder(c.name);
        // Success maps to nullopt, so one comparison checks both whether the folder was made and
        // the kind of refusal.
        EXPECT_EQ(made ? std::nullopt : std::optional(made.error().kind), c.refusal);
        if (!made) {
            // Refusals found from the name alone carry errno 0.
            EXPECT_EQ(made.error().error, 0);
            EXPECT_EQ(ListCategoryFolders(), before);
        } else {
            EXPECT_TRUE(ListCategoryFolders().contains(c.name));
        }
    }
}

// The file system's own refusal is handed up with its errno, for the window to word.
TEST_F(CategoryFoldersTest, AProgramFolderThatTakesNoNewFolderGivesTheSystemsReason) {
    // A read-only tmpfs is mounted over the program folder; the test is skipped where mounting
    // isn't allowed.
    TmpfsMount readOnly(program.Path(), "size=1m", true);
    if (!readOnly.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
    const std::expected<void, CategoryFailure> made = MakeCategoryFolder("新歌");
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error().kind, CategoryRefusal::NotMade);
    EXPECT_EQ(made.error().error, EROFS);

    // A program folder that does not exist fails with ENOENT.
    SetProgramFolder(program.Join("gone"));
    const std::expected<void, CategoryFailure> gone = MakeCategoryFolder("新歌");
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().error, ENOENT);
}
