#include <QLabel>
#include <QRadioButton>

#include "search/foldersearch.h"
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

// The search runs on the window's thread: the status line is repainted directly, since no
// events are handled until it ends.
void ShowFoundSoFar(QLabel* status, qsizetype found) {
    status->setText(QStringLiteral("正在搜索，已找到%1个文件").arg(found));
    status->repaint();
}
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

void Fac::ShowSelectedTotal() { Lmsg->setText(QStringLiteral("选择文件总大小：") + FormatSize(SelectedBytes)); }

void Fac::OnFindClick() {
    if (ExtFilter.isEmpty()) return ShowMessage(QStringLiteral("请选择搜索条件！"));
    if (SourceRoots.isEmpty()) return ShowMessage(QStringLiteral("请选择来源路径！"));
    const SourceKind kind = ChosenSourceKind();
    if (kind == SourceKind::RemovableDrives && !DrivesStillThere(List1, DrivesOf(SourceRoots))) return;
    List1->Rows().Clear();
    FoundBytes = 0;
    SelectedBytes = 0;
    FolderSearch search(ExtFilter, [this](qsizetype found) { ShowFoundSoFar(Lmsg, found); });
    for (const SourceRoot& root : SourceRoots)
        if (const auto folder = RootFolder(kind, root)) search.SearchFolder(*folder);
    List1->Rows().AppendFound(search.TakeFound());
    FoundBytes = search.FoundBytes();
    Lmsg->setText(QStringLiteral("共找到") + QString::number(List1->Rows().Count()) +
                  QStringLiteral("个文件，总大小：") + FormatSize(FoundBytes));
    ListShowsSources = false;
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
