/*
 * Puts the copy settings into a CopyPlan and handles the single question asked before a copy
 * writes. AsksBeforeWriting decides whether there is anything to ask. OpenBeforeWriting builds the
 * text from the checks and opens the box. KeepFolderAnswer stores a per-folder limit chosen in
 * that box, and SkippedRoots names the drives the skip answer leaves out.
 */
#include "window/beforewriting.h"

#include <QCoreApplication>

#include "copy/playerchecks.h"
#include "settings/drivelayoutsetting.h"
#include "settings/mp3setting.h"
#include "settings/programfolder.h"
#include "settings/verifysetting.h"
#include "window/copytexts.h"
#include "window/playertexts.h"

namespace {

QString QuestionText(const CopyChecks& checks) {
    // Space problems come first, then what players would make of the copy.
    QStringList lines = SpaceLines(checks.shortages, checks.tooLarge);
    lines << PlayerLines(checks);
    // Crowded folders are answered by the buttons' own words.
    if (checks.crowded.empty()) lines << QCoreApplication::translate("CopyTexts", "是否仍然复制？");
    return lines.join('\n');
}

}  // namespace

void TakeDriveLayout(CopyPlan& plan, const std::vector<SearchedRoot>& roots) {
    // Album folders when that setting is on, otherwise folders by extension.
    plan.layout = AlbumFoldersSetting() ? DriveLayout::ByAlbum : DriveLayout::ByExtension;
    plan.filesPerFolder = FilesPerFolderSetting();
    plan.roots = roots;
}

void TakeCopySettings(CopyPlan& plan, const std::vector<SearchedRoot>& roots) {
    plan.verify = VerifyCopies();
    TakeDriveLayout(plan, roots);
    // mp3Kbps stays 0 when the MP3 switch is off.
    plan.mp3Kbps = ConvertToMp3() ? Mp3Kbps() : 0;
    plan.recordFolder = ProgramFolder();
}

bool AsksBeforeWriting(const CopyChecks& checks) {
    // Every kind of finding counts here, including crowded, many-folder and unplayed ones that do
    // not skip a drive.
    return !checks.shortages.empty() || !checks.tooLarge.empty() || !checks.crowded.empty() ||
           !checks.manyFolders.empty() || !checks.unplayed.empty();
}

void OpenBeforeWriting(QWidget* owner, const CopyChecks& checks, bool drives, const QObject* context,
                       std::function<void(SpaceAnswer)> answered) {
    // The skip button is offered only when drives are the output and some root would be skipped;
    // crowded folders bring in the two folder buttons.
    OpenSpaceQuestion(owner, QuestionText(checks), drives && !SkippedRoots(checks).empty(), !checks.crowded.empty(),
                      context, std::move(answered));
}

void KeepFolderAnswer(CopyJob& job, SpaceAnswer answer) {
    // Any other answer leaves the stored limit as it is.
    if (answer != SpaceAnswer::Split && answer != SpaceAnswer::OneFolder) return;
    // Split keeps kFilesPlayedPerFolder, and OneFolder keeps 0. The value goes both to the setting
    // and to the running job, so this copy uses it too.
    const int files = answer == SpaceAnswer::Split ? kFilesPlayedPerFolder : 0;
    SetFilesPerFolderSetting(files);
    job.SetFilesPerFolder(files);
}

// A root can appear more than once when a drive is in several lists; crowded and unplayed findings
// add no root.
std::vector<QByteArray> SkippedRoots(const CopyChecks& checks) {
    std::vector<QByteArray> skipped;
    for (const Shortage& shortage : checks.shortages) skipped.push_back(shortage.root);
    for (const TooLargeFile& file : checks.tooLarge) skipped.push_back(file.root);
    for (const ManyFolders& many : checks.manyFolders) skipped.push_back(many.root);
    return skipped;
}
