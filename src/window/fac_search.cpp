#include <malloc.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>
#include <chrono>

#include "search/searchjob.h"
#include "search/searchroots.h"
#include "search/sizetext.h"
#include "window/checkrowlist.h"
#include "window/fac.h"

namespace {

// What a ticked source row stands for: a drive as "E:" with the drive itself, a category folder
// by its own name bytes, anything else by its text.
SourceRoot RootOfRow(const CheckRowModel& rows, int i) {
    if (const RemovableDrive* drive = rows.Drive(i))
        return {QString(drive->letter + QLatin1Char(':')).toUtf8(), *drive};
    const CheckRow& row = rows.Row(i);
    if (!row.found && !row.native.isEmpty()) return {row.native, std::nullopt};
    return {rows.Text(i).toUtf8(), std::nullopt};
}

std::vector<RemovableDrive> DrivesOf(const QList<SourceRoot>& roots) {
    std::vector<RemovableDrive> drives;
    for (const SourceRoot& root : roots)
        if (root.drive) drives.push_back(*root.drive);
    return drives;
}

// A search that ends this soon is shown whole at once, without the stop caption flashing by;
// the window stays within its 100 ms to answer input.
constexpr std::chrono::milliseconds kQuickSearch{40};
// How often found files reach the list while a search runs: at least four times a second.
constexpr int kPaceMs = 200;
}  // namespace

// The source kind is read from fm whenever it is needed, not remembered from a click.
SourceKind Fac::ChosenSourceKind() const {
    if (fm[0]->isChecked()) return SourceKind::CategoryFolders;
    if (fm[1]->isChecked()) return SourceKind::RemovableDrives;
    return SourceKind::Nothing;
}

void Fac::RebuildSourceRoots() {
    SourceRoots.clear();
    const CheckRowModel& rows = List1->Rows();
    for (int i = 0; i < rows.Count(); ++i)
        if (rows.Ticked(i)) SourceRoots.append(RootOfRow(rows, i));
}

void Fac::ShowSelectedTotal() { Lmsg->setText(tr("选择文件总大小：") + FormatSize(SelectedBytes)); }

void Fac::OnFindClick() {
    if (search_) return EndSearch(true);
    if (ExtFilter.isEmpty()) return ShowMessage(tr("请选择搜索条件！"));
    if (SourceRoots.isEmpty()) return ShowMessage(tr("请选择来源路径！"));
    const SourceKind kind = ChosenSourceKind();
    if (kind == SourceKind::RemovableDrives && !DrivesStillThere(List1, DrivesOf(SourceRoots))) return;
    List1->Rows().Clear();
    FoundBytes = 0;
    SelectedBytes = 0;
    ListShowsSources = false;
    QList<QByteArray> folders;
    for (const SourceRoot& root : SourceRoots)
        if (const auto folder = RootFolder(kind, root)) folders.append(*folder);
    StartSearch(std::move(folders));
}

void Fac::StartSearch(QList<QByteArray> folders) {
    // Called on the search's thread when it ends; handled on the window's.
    const auto ended = [this] { QMetaObject::invokeMethod(this, &Fac::ShowFoundSoFar, Qt::QueuedConnection); };
    search_ = std::make_unique<SearchJob>(ExtFilter, std::move(folders), ended);
    if (search_->WaitEnded(kQuickSearch)) return EndSearch(false);
    SetSearching(true);
    ShowFoundSoFar();
}

void Fac::ShowFoundSoFar() {
    std::erase_if(stoppingSearches_, [](const auto& search) { return search->Ended(); });
    if (!search_) return;  // a late word from a search already ended
    if (search_->Ended()) return EndSearch(false);
    std::vector<FoundFile> found = search_->Take();
    for (const FoundFile& file : found) FoundBytes += double(file.bytes);
    List1->Rows().AppendFound(std::move(found));
    Lmsg->setText(tr("正在搜索，已找到%n个文件", nullptr, List1->Rows().Count()));
}

// Ends the search, stopped by the user or done; the files found so far stay listed.
void Fac::EndSearch(bool stopped) {
    std::unique_ptr<SearchJob> search = std::move(search_);
    stopped = stopped && !search->Ended();  // a search that had already found everything is done
    search->Stop();
    std::vector<FoundFile> found = search->Take();
    // A stopped search ends in its own time (a slow or failing drive may hold a read for long):
    // the window does not wait for it, and what it finds meanwhile is not listed.
    if (!search->Ended()) stoppingSearches_.push_back(std::move(search));
    for (const FoundFile& file : found) FoundBytes += double(file.bytes);
    List1->Rows().AppendFound(std::move(found));
    SetSearching(false);
    // The found files came in batches of separately allocated paths, now packed in the list; the
    // memory they took goes back to the system rather than staying with the program.
    malloc_trim(0);
    const int count = List1->Rows().Count();
    const QString text = stopped ? tr("搜索已停止，共找到%n个文件，总大小：%1", nullptr, count)
                                 : tr("共找到%n个文件，总大小：%1", nullptr, count);
    Lmsg->setText(text.arg(FormatSize(FoundBytes)));
}

// While searching, Find is its stop (Esc too), and what would change the sources or act on the
// rows waits.
void Fac::SetSearching(bool searching) {
    if (!searchPace_) {
        searchPace_ = new QTimer(this);
        searchPace_->setInterval(kPaceMs);
        connect(searchPace_, &QTimer::timeout, this, &Fac::ShowFoundSoFar);
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(escape, &QShortcut::activated, this, [this] {
            if (search_) EndSearch(true);
        });
    }
    searching ? searchPace_->start() : searchPace_->stop();
    Find->setText(searching ? tr("停止(&T)") : tr("搜索(&S)"));
    for (QWidget* control : std::initializer_list<QWidget*>{Sel, Cop, Cmd, List2}) control->setEnabled(!searching);
    for (QRadioButton* option : fm) option->setEnabled(!searching);
}

void Fac::OnList1Click() {
    if (ListShowsSources) return RebuildSourceRoots();
    const int current = List1->CurrentRow();
    if (current < 0) return;
    const CheckRow& row = List1->Rows().Row(current);
    SelectedBytes += row.ticked ? row.bytes : -row.bytes;
    ShowSelectedTotal();
}

void Fac::OnSelClick() {
    // Ticking from here is not a click on each row; the totals are set once below.
    List1->Rows().TickAll();
    if (ListShowsSources) RebuildSourceRoots();
    SelectedBytes = FoundBytes;
    ShowSelectedTotal();
}
