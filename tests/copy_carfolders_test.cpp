// Sticks for car stereos: at most N files a folder (mp3, mp3-2, …, filled in the order shown and
// made in that order), album folders, and what the checks before writing tell of both. On the
// vfat slot-order stick, which lists a folder as a FAT folder holds it, and on real FAT32.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "copy/copyjob.h"
#include "copy/copyplan.h"
#include "support/fatimage.h"
#include "support/filefixtures.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "support/vfatstick.h"

bool operator==(const FolderFilled& a, const FolderFilled& b) { return a.folder == b.folder && a.files == b.files; }
void PrintTo(const FolderFilled& f, std::ostream* os) { *os << f.folder.toStdString() << "(" << f.files << ")"; }

namespace {

RemovableDrive DriveAt(const QByteArray& mountPoint, const QString& type = QStringLiteral("vfat")) {
    RemovableDrive drive;
    drive.letter = QChar('D');
    drive.mountPoint = mountPoint;
    drive.type = type;
    struct stat info;
    if (stat(mountPoint.constData(), &info) == 0) drive.mountDevice = info.st_dev;
    return drive;
}

QList<QByteArray> Songs(int first, int last, const char* pattern = "%1 song.mp3") {
    QList<QByteArray> names;
    for (int i = first; i <= last; ++i) names << QString::fromLatin1(pattern).arg(i, 3, 10, QChar('0')).toUtf8();
    return names;
}

class CarFolders : public ::testing::Test {
  protected:
    std::vector<FoundFile> Sources(const QList<QByteArray>& names, const QByteArray& folder = "album") {
        std::vector<FoundFile> files;
        for (const QByteArray& name : names) {
            const QByteArray rel = folder + "/" + name;
            sources.WriteFile(rel, "song " + rel);
            files.push_back({sources.Join(rel), qint64(rel.size() + 5)});
        }
        return files;
    }
    static CopyPlan Plan(std::vector<FoundFile> files, const QByteArray& stick, std::optional<int> limit,
                         DriveLayout layout = DriveLayout::ByExtension) {
        CopyPlan plan = PlanDriveCopy(std::move(files), {DriveAt(stick)});
        plan.filesPerFolder = limit;
        plan.layout = layout;
        return plan;
    }
    static CopyReport Copy(CopyPlan plan) {
        CopyJob job(std::move(plan));
        job.Start();
        job.Wait();
        return job.Report();
    }
    static CopyChecks Checks(CopyPlan plan) {
        CopyJob job(std::move(plan));
        return job.Checks();
    }

    TempFolder sources;
};

std::vector<FolderFilled> Filled(std::initializer_list<std::pair<const char*, int>> folders) {
    std::vector<FolderFilled> filled;
    for (const auto& [name, files] : folders) filled.push_back({name, files});
    return filled;
}

// 600 songs with at most 255 a folder: 255, 255 and 90, each folder in the order shown, and the
// root lists the folders in that order. A second copy of the same songs and 100 more writes only
// the 100, into the last folder first. The report names the folders each copy filled.
TEST_F(CarFolders, SixHundredSongsFillThreeFoldersInOrderAndALaterCopyGoesOnInTheLast) {
    VfatStick stick;
    REQUIRE_MOUNTED(stick);
    const QList<QByteArray> names = Songs(1, 700);
    std::vector<FoundFile> all = Sources(names);

    const CopyReport first = Copy(Plan({all.begin(), all.begin() + 600}, stick.Path(), 255));
    EXPECT_EQ(first.Copied(), 600);
    EXPECT_EQ(stick.Order(""), (QList<QByteArray>{"mp3", "mp3-2", "mp3-3"}));
    EXPECT_EQ(stick.Order("mp3"), names.mid(0, 255));
    EXPECT_EQ(stick.Order("mp3-2"), names.mid(255, 255));
    EXPECT_EQ(stick.Order("mp3-3"), names.mid(510, 90));
    EXPECT_EQ(first.destinations[0].folders, Filled({{"mp3", 255}, {"mp3-2", 255}, {"mp3-3", 90}}));

    const CopyReport second = Copy(Plan(all, stick.Path(), 255));
    EXPECT_EQ(second.Copied(), 100);
    EXPECT_EQ(second.destinations[0].present.size(), 600u) << "the songs there, in any of the folders";
    EXPECT_EQ(stick.Order(""), (QList<QByteArray>{"mp3", "mp3-2", "mp3-3"}));
    EXPECT_EQ(stick.Order("mp3-3"), names.mid(510, 190));
    EXPECT_EQ(second.destinations[0].folders, Filled({{"mp3-3", 100}}));
}

// The same on real FAT32, kept small: fusefat grows slow with each file a folder holds.
TEST_F(CarFolders, OnRealFat32AFullLastFolderIsFollowedByANewOne) {
    FatImage stick(FatKind::Fat32, 80 << 20);
    REQUIRE_MOUNTED(stick);
    const QList<QByteArray> names = Songs(1, 16);
    std::vector<FoundFile> all = Sources(names);

    EXPECT_EQ(Copy(Plan({all.begin(), all.begin() + 12}, stick.Path(), 5)).Copied(), 12);
    EXPECT_EQ(ListedNames(stick.Path()), (QList<QByteArray>{"mp3", "mp3-2", "mp3-3"}));
    EXPECT_EQ(ListedNames(stick.Path() + "/mp3"), names.mid(0, 5));
    EXPECT_EQ(ListedNames(stick.Path() + "/mp3-2"), names.mid(5, 5));
    EXPECT_EQ(ListedNames(stick.Path() + "/mp3-3"), names.mid(10, 2));

    const CopyReport later = Copy(Plan(all, stick.Path(), 5));
    EXPECT_EQ(later.Copied(), 4);
    EXPECT_EQ(ListedNames(stick.Path() + "/mp3-3"), names.mid(10, 5));
    EXPECT_EQ(ListedNames(stick.Path() + "/mp3-4"), names.mid(15, 1));
    EXPECT_EQ(ListedNames(stick.Path()), (QList<QByteArray>{"mp3", "mp3-2", "mp3-3", "mp3-4"}));
}

// 0 is one folder however many files; a category folder is never split; files of one name
// still meet across a group's folders, so the same song is written once and another of its
// name is numbered, not left to a second folder under the same name.
TEST_F(CarFolders, NoLimitFoldersAndNamesakesAcrossFolders) {
    TempFolder stick;
    std::vector<FoundFile> files = Sources(Songs(1, 7));
    EXPECT_EQ(Copy(Plan(files, stick.Path(), 0)).Copied(), 7);
    EXPECT_EQ(EntryNames(stick.Path()), QList<QByteArray>{"mp3"});

    TempFolder category;
    CopyPlan toFolder = PlanFolderCopy(files, category.Path());
    toFolder.filesPerFolder = 2;
    EXPECT_EQ(Copy(toFolder).Copied(), 7);
    EXPECT_EQ(EntryNames(category.Path()).size(), 7);

    TempFolder split;
    std::vector<FoundFile> namesakes = Sources({"a.mp3", "b.mp3", "c.mp3"}, "one");
    for (const FoundFile& file : Sources({"a.mp3"}, "one")) namesakes.push_back(file);  // the same song again
    for (const FoundFile& file : Sources({"b.mp3"}, "two")) namesakes.push_back(file);  // another song, same name
    const CopyReport report = Copy(Plan(namesakes, split.Path(), 2));
    EXPECT_EQ(report.Copied(), 4);
    EXPECT_EQ(report.destinations[0].duplicates.size(), 1u);
    EXPECT_EQ(EntryNames(split.Path() + "/mp3"), (QList<QByteArray>{"a.mp3", "b.mp3"}));
    EXPECT_EQ(EntryNames(split.Path() + "/mp3-2"), (QList<QByteArray>{"b (2).mp3", "c.mp3"}));
}

// Three albums, each with its "01 Intro.mp3", and a FLAC album: each lands in its own folder at
// the root, in the order shown, under its own names. Another album of a taken name gets "(2)";
// songs found right in a searched root go into a folder named after the root.
TEST_F(CarFolders, AlbumFoldersKeepEachAlbumTogetherInTheOrderShown) {
    VfatStick stick;
    REQUIRE_MOUNTED(stick);
    std::vector<FoundFile> files;
    const QList<QByteArray> songs{"01 Intro.mp3", "02 Rain.mp3", "03 Road.flac", "04 Home.mp3"};
    for (const QByteArray album : {"Blue", "Autumn", "Cities"})
        for (const FoundFile& file : Sources(songs, "shop/" + album)) files.push_back(file);
    for (const FoundFile& file : Sources({"01 Intro.mp3"}, "other/Blue")) files.push_back(file);
    sources.WriteFile("loose.mp3", "loose");
    files.push_back({sources.Join("loose.mp3"), 5});
    CopyPlan plan = Plan(files, stick.Path(), 0, DriveLayout::ByAlbum);
    plan.roots = {{sources.Path(), "来源"}};

    const CopyReport report = Copy(plan);
    EXPECT_EQ(report.Copied(), 14);
    EXPECT_EQ(stick.Order(""), (QList<QByteArray>{"Blue", "Autumn", "Cities", "Blue (2)", "来源"}));
    for (const QByteArray album : {"Blue", "Autumn", "Cities"}) EXPECT_EQ(stick.Order(album), songs) << album.data();
    EXPECT_EQ(stick.Order("Blue (2)"), QList<QByteArray>{"01 Intro.mp3"});
    EXPECT_EQ(stick.Order("来源"), QList<QByteArray>{"loose.mp3"});
    EXPECT_TRUE(report.destinations[0].renamed.empty()) << "no song is numbered";
}

// With at most 5 a folder, an album of 12 goes on in "名称-2" and "名称-3".
TEST_F(CarFolders, AnAlbumOverTheLimitGoesOnInNumberedFolders) {
    VfatStick stick;
    REQUIRE_MOUNTED(stick);
    const QList<QByteArray> songs = Songs(1, 12);
    const CopyReport report = Copy(Plan(Sources(songs, "夜曲"), stick.Path(), 5, DriveLayout::ByAlbum));
    EXPECT_EQ(report.Copied(), 12);
    EXPECT_EQ(stick.Order(""), (QList<QByteArray>{"夜曲", "夜曲-2", "夜曲-3"}));
    EXPECT_EQ(stick.Order("夜曲"), songs.mid(0, 5));
    EXPECT_EQ(stick.Order("夜曲-2"), songs.mid(5, 5));
    EXPECT_EQ(stick.Order("夜曲-3"), songs.mid(10, 2));
    EXPECT_EQ(report.destinations[0].folders, Filled({{"夜曲", 5}, {"夜曲-2", 5}, {"夜曲-3", 2}}));
}

// The checks before writing: a folder a copy would leave with more than 255 files (those there
// counted, songs there already counted once), only while no limit is chosen; more folders of
// one kind than head units read; kinds most head units do not play.
TEST_F(CarFolders, ChecksTellWhatACarStereoWouldMakeOfTheCopy) {
    TempFolder stick;
    const QList<QByteArray> names = Songs(1, 300);
    std::vector<FoundFile> files = Sources(names);
    for (const QByteArray& name : names.mid(0, 250)) stick.WriteFile("mp3/" + name, "song album/" + name);

    struct Case {
        std::optional<int> limit;
        int from, to;  // the files copied
        int crowded;   // the files mp3 would hold; 0: not crowded
    } const cases[] = {{std::nullopt, 0, 300, 300},
                       {std::nullopt, 100, 300, 300},
                       {std::nullopt, 240, 250, 0},
                       {std::nullopt, 250, 260, 260},
                       {0, 0, 300, 0},
                       {255, 0, 300, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit.value_or(-1) << " files " << c.from << "-" << c.to);
        const CopyChecks checks = Checks(Plan({files.begin() + c.from, files.begin() + c.to}, stick.Path(), c.limit));
        if (c.crowded == 0) {
            EXPECT_TRUE(checks.crowded.empty());
            continue;
        }
        ASSERT_EQ(checks.crowded.size(), 1u);
        EXPECT_EQ(checks.crowded[0].letter, QChar('D'));
        EXPECT_EQ(checks.crowded[0].folder, "mp3");
        EXPECT_EQ(checks.crowded[0].files, c.crowded);
    }

    const CopyChecks many = Checks(Plan(files, stick.Path(), 1));
    ASSERT_EQ(many.manyFolders.size(), 0u) << "300 folders are read";
    TempFolder empty;
    const CopyChecks tooMany = Checks(Plan(Sources(Songs(1, 1000), "big"), empty.Path(), 1));
    ASSERT_EQ(tooMany.manyFolders.size(), 1u);
    EXPECT_EQ(tooMany.manyFolders[0].folder, "mp3");
    EXPECT_EQ(tooMany.manyFolders[0].folders, 1000);

    std::vector<FoundFile> kinds = Sources({"a.FLAC", "b.mp3", "c.ogg", "d.flac", "e.wma", "f.m4a"}, "kinds");
    EXPECT_EQ(Checks(Plan(kinds, stick.Path(), 0)).unplayed, (std::vector<QByteArray>{"flac", "ogg", "m4a"}));
    EXPECT_TRUE(Checks(PlanFolderCopy(kinds, stick.Path())).unplayed.empty()) << "a category folder is no car";
}

}  // namespace
