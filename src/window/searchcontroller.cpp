#include "window/searchcontroller.h"

#include <malloc.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <chrono>

#include "categories/categoryfolders.h"
#include "categories/folderlook.h"
#include "search/extfilter.h"
#include "search/searchjob.h"
#include "text/paths.h"
#include "window/bytetext.h"
#include "window/categorytext.h"
#include "window/checkrowlist.h"
#include "window/drivescontroller.h"
#include "window/locationrows.h"
#include "window/messagebox.h"
#include "window/mp3switch.h"
#include "window/sourcescontroller.h"

namespace {
std::vector<RemovableDrive> DrivesOf(const QList<SourceRoot>& roots) {
    std::vector<RemovableDrive> drives;
    for (const SourceRoot& root : roots)
        if (root.drive) drives.push_back(*root.drive);
    return drives;
}

// A search that ends this soon is shown whole at once, without the stop caption flashing by;
// the window stays within its 100 ms to answer input.
constexpr std::chrono::milliseconds kQuickSearch{40};
// Found files reach the list in batches at least this far apart, at least four times a second:
// a list that takes rows one by one with repaints between grows slower and slower.
constexpr int kPaceMs = 200;

// A drive's files found at its root go into a folder named as the user knows the stick.
QByteArray AlbumNameOf(const SourceRoot& root, const QByteArray& folder) {
    if (!root.drive) return root.name;
    if (!root.drive->label.isEmpty()) return root.drive->label.toUtf8();
    return FileNameOf(folder);
}
}  // namespace

SearchController::SearchController(const MainWindowLayout& ui, WindowMode& mode, SourcesController& sources,
                                   DrivesController& drives)
    : ui_(ui), mode_(mode), sources_(sources), drives_(drives) {
    pace_.setSingleShot(true);
    connect(&pace_, &QTimer::timeout, this, &SearchController::ShowFoundSoFar);
    connect(ui_.searchButton, &QPushButton::clicked, this, &SearchController::OnSearchClick);
    connect(ui_.sourceList, &CheckRowList::RowClicked, this, &SearchController::OnSourceRowClick);
    connect(ui_.sourceList, &CheckRowList::RowsTicked, this, &SearchController::OnSourceRowsTicked);
    connect(ui_.selectAllButton, &QPushButton::clicked, this, &SearchController::OnSelectAllClick);
    OnExtensionClick();
}

// Searches still running are stopped and let go of: none is waited for.
SearchController::~SearchController() = default;

void SearchController::OnExtensionClick() {
    QStringList ticked;
    for (QCheckBox* box : ui_.extensionBoxes)
        if (box->isChecked()) ticked.append(box->text());
    extFilter_ = BuildExtFilter(ticked);
}

void SearchController::ShowSelectedTotal() { ShowTotal(ui_.sourceList->Rows().TickedFoundBytes()); }

// With the MP3 switch on, what the copy will convert follows the total.
void SearchController::ShowTotal(qint64 bytes) {
    const QString note = Mp3NoteText();
    ui_.statusLine->setText(tr("选择文件总大小：") + FormatSize(double(bytes)) +
                            (note.isEmpty() ? QString() : QStringLiteral("  ") + note));
}

std::vector<FoundFile> SearchController::TickedFiles() const { return ui_.sourceList->Rows().TickedFound(); }

void SearchController::OnSearchClick() {
    if (search_) return EndSearch(true);
    if (mode_.Is(WindowMode::Mode::CheckingDrives)) return CancelChecking();
    if (extFilter_.isEmpty()) return ShowMessage(ui_.window, tr("请选择搜索条件！"));
    QList<SourceRoot> roots = sources_.Roots();
    if (roots.isEmpty()) return ShowMessage(ui_.window, tr("请选择来源路径！"));
    const SourceKind kind = sources_.Kind();
    if (kind == SourceKind::CategoryFolders) {
        roots = UsableCategories(roots);
        return roots.isEmpty() ? void() : SearchIn(kind, roots);
    }
    if (kind != SourceKind::RemovableDrives) return SearchIn(kind, roots);
    // The sticks are checked with UDisks2 first: the search begins there, and the search button is its stop.
    Hold(WindowMode::Mode::CheckingDrives);
    drives_.Confirm(
        ui_.sourceList, DrivesOf(roots),
        [this, kind, roots] {
        EndChecking();
        SearchIn(kind, roots);
        },
        [this] { EndChecking(); });
}

// An added folder whose disk is gone is not searched, and the user is told why. One that does not
// answer is searched as a stick that stops answering is: off the window's thread, and the search button stops it.
QList<SourceRoot> SearchController::UsableCategories(const QList<SourceRoot>& roots) {
    const QList<Category> categories = LookAtCategories(kFolderLookTimeoutMs);
    ShowCategoryStates(ui_.sourceList->Rows(), categories);
    QList<SourceRoot> usable;
    QStringList why;
    for (const SourceRoot& root : roots) {
        const auto category =
            std::find_if(categories.begin(), categories.end(), [&](const Category& c) { return c.name == root.name; });
        if (category == categories.end() || category->state != CategoryState::Elsewhere)
            usable.append(root);
        else
            why.append(UnavailableCategoryText(*category, false));
    }
    if (!why.isEmpty()) ShowMessage(ui_.window, why.join(QLatin1Char('\n')));
    return usable;
}

void SearchController::EndChecking() {
    if (mode_.Is(WindowMode::Mode::CheckingDrives)) Release(WindowMode::Mode::CheckingDrives);
}

void SearchController::CancelChecking() {
    if (!mode_.Is(WindowMode::Mode::CheckingDrives)) return;
    drives_.CancelConfirm();
    EndChecking();
}

void SearchController::SearchIn(SourceKind kind, const QList<SourceRoot>& roots) {
    if (search_) return;  // one started while the drives were checked
    QList<QByteArray> folders;
    searchedRoots_.clear();
    for (const SourceRoot& root : roots) {
        const auto folder = RootFolder(kind, root);
        if (!folder) continue;
        folders.append(*folder);
        searchedRoots_.push_back({*folder, AlbumNameOf(root, *folder)});
    }
    mode_.SetSourceListShows(WindowMode::SourceList::FoundFiles);
    ui_.sourceList->Rows().BeginSearch(folders);
    StartSearch(folders);
}

void SearchController::StartSearch(const QList<QByteArray>& folders) {
    search_ = new SearchJob(extFilter_, folders, this);
    connect(search_, &SearchJob::FilesFound, this, &SearchController::OnFilesFound, Qt::QueuedConnection);
    connect(search_, &SearchJob::SearchEnded, this, &SearchController::OnSearchEnded, Qt::QueuedConnection);
    search_->Start();
    if (search_->WaitEnded(kQuickSearch)) return EndSearch(false);
    Hold(WindowMode::Mode::Searching);
    ShowFoundSoFar();
}

// The first files of a batch are shown at once; more that come soon after wait for the pace.
void SearchController::OnFilesFound() {
    if (!search_ || pace_.isActive()) return;
    const qint64 since = shown_.isValid() ? shown_.elapsed() : kPaceMs;
    if (since >= kPaceMs) return ShowFoundSoFar();
    pace_.start(int(kPaceMs - since));
}

void SearchController::ShowFoundSoFar() {
    if (!search_) return;  // a late word from a search already ended
    shown_.start();
    ui_.sourceList->Rows().AppendFound(search_->Take());
    ui_.statusLine->setText(tr("正在搜索，已找到%n个文件", nullptr, ui_.sourceList->Rows().Count()));
}

void SearchController::OnSearchEnded() {
    if (search_ && search_->Ended()) EndSearch(false);  // else a late word from a search already let go
}

void SearchController::Stop() {
    if (search_) EndSearch(true);
    CancelChecking();
}

// Ends the search, stopped by the user or done; the files found so far stay listed.
void SearchController::EndSearch(bool stopped) {
    SearchJob* search = std::exchange(search_, nullptr);
    pace_.stop();
    stopped = stopped && !search->Ended();  // a search that had already found everything is done
    search->Stop();
    std::vector<FoundFile> found = search->Take();
    LetGo(search);
    ui_.sourceList->Rows().AppendFound(std::move(found));
    Release(WindowMode::Mode::Searching);
    // The found files came in batches of separately allocated paths, now packed in the list; the
    // memory they took goes back to the system rather than staying with the program.
    malloc_trim(0);
    const int count = ui_.sourceList->Rows().Count();
    const double foundBytes = double(ui_.sourceList->Rows().FoundBytes());
    // The status line is narrow: a stopped search says it in few words, the total first and
    // without the size text's padding, so that a count of six digits still shows whole.
    if (stopped)
        ui_.statusLine->setText(tr("已停止：共%1，%n个文件", nullptr, count).arg(FormatSize(foundBytes).trimmed()));
    else
        ui_.statusLine->setText(tr("共找到%n个文件，总大小：%1", nullptr, count).arg(FormatSize(foundBytes)));
}

// A stopped search ends in its own time (a slow or failing drive may hold a read for long): the
// window does not wait for it, and what it finds meanwhile is not listed.
void SearchController::LetGo(SearchJob* search) {
    search->disconnect(this);
    connect(search, &SearchJob::SearchEnded, search, &QObject::deleteLater, Qt::QueuedConnection);
    if (search->Ended()) search->deleteLater();
}

// While searching, the search button is its stop (Esc too); the mode holds what would change the
// sources or act on the rows.
void SearchController::Hold(WindowMode::Mode mode) {
    mode_.Enter(mode);
    ui_.searchButton->setText(tr("停止(&T)"));
}

void SearchController::Release(WindowMode::Mode mode) {
    mode_.Leave(mode);
    ui_.searchButton->setText(tr("搜索(&S)"));
}

void SearchController::OnSourceRowClick() {
    if (sources_.ShowsSources()) return;  // a source ticked, not a file
    const int current = ui_.sourceList->CurrentRow();
    if (current < 0) return;
    ShowSelectedTotal();
}

// Rows ticked at once (a folder's files, a Shift range): the model has their bytes already.
void SearchController::OnSourceRowsTicked() {
    if (sources_.ShowsSources()) return;
    ShowSelectedTotal();
}

// A second press, with every row ticked, unticks them all.
void SearchController::OnSelectAllClick() {
    CheckRowModel& rows = ui_.sourceList->Rows();
    const bool untick = rows.Count() > 0 && rows.TickedCount() == rows.Count();
    if (untick)
        rows.UntickAll();
    else
        rows.TickAll();
    // Over the sources, what is selected is taken to be all that the last search found.
    if (sources_.ShowsSources()) return ShowTotal(untick ? 0 : rows.SearchedBytes());
    ShowSelectedTotal();
}
