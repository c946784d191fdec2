#include <QLabel>
#include <QRadioButton>

#include "search/foldersearch.h"
#include "search/searchroots.h"
#include "search/sizetext.h"
#include "window/checkrowlist.h"
#include "window/fac.h"

namespace {
// The source kind is read from fm whenever it is needed, not remembered from a click.
SourceKind ChosenSourceKind(const Fac& fac) {
    if (fac.fm[0]->isChecked()) return SourceKind::CategoryFolders;
    if (fac.fm[1]->isChecked()) return SourceKind::RemovableDrives;
    return SourceKind::Nothing;
}

void RebuildSourceRoots(Fac& fac) { fac.SourceRoots = TickedSourceRoots(fac.List1->Rows(), ChosenSourceKind(fac)); }

void ShowSelectedTotal(Fac& fac) {
    fac.Lmsg->setText(QStringLiteral("选择文件总大小：") + FormatSize(fac.SelectedBytes));
}

// The search runs on the window's thread: the status line is repainted directly, since no
// events are handled until it ends.
void ShowFoundSoFar(QLabel* status, qsizetype found) {
    status->setText(QStringLiteral("正在搜索，已找到%1个文件").arg(found));
    status->repaint();
}
}  // namespace

void Fac::OnFindClick() {
    if (ExtFilter.isEmpty()) return ShowMessage(QStringLiteral("请选择搜索条件！"));
    if (SourceRoots.isEmpty()) return ShowMessage(QStringLiteral("请选择来源路径！"));
    List1->Rows().Clear();
    FoundBytes = 0;
    SelectedBytes = 0;
    const SourceKind kind = ChosenSourceKind(*this);
    FolderSearch search(ExtFilter, List1->Rows(), [this](qsizetype found) { ShowFoundSoFar(Lmsg, found); });
    for (const QByteArray& root : SourceRoots)
        if (const auto folder = RootFolder(kind, root)) search.SearchFolder(*folder);
    search.Finish();
    FoundBytes = search.FoundBytes();
    Lmsg->setText(QStringLiteral("共找到") + QString::number(List1->Rows().Count()) +
                  QStringLiteral("个文件，总大小：") + FormatSize(FoundBytes));
    ListShowsSources = false;
}

void Fac::OnList1Click() {
    if (ListShowsSources) return RebuildSourceRoots(*this);
    const int current = List1->CurrentRow();
    if (current < 0) return;
    const CheckRow& row = List1->Rows().Row(current);
    SelectedBytes += row.ticked ? row.bytes : -row.bytes;
    ShowSelectedTotal(*this);
}

void Fac::OnSelClick() {
    // Ticking from here is not a click on each row; the totals are set once below.
    List1->Rows().TickAll();
    if (ListShowsSources) RebuildSourceRoots(*this);
    SelectedBytes = FoundBytes;
    ShowSelectedTotal(*this);
}
