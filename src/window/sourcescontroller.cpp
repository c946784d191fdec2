#include "window/sourcescontroller.h"

#include <QButtonGroup>
#include <QFile>
#include <QRadioButton>

#include "window/checkrowlist.h"
#include "window/drivescontroller.h"
#include "window/locationrows.h"
#include "window/messagebox.h"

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
}  // namespace

SourcesController::SourcesController(const MainWindowLayout& ui, WindowMode& mode, DrivesController& drives)
    : ui_(ui), mode_(mode), drives_(drives) {
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < ui_.sourceKind.size(); ++i) group->addButton(ui_.sourceKind[i], i);
    connect(group, &QButtonGroup::idClicked, this, &SourcesController::OnFmClick);
    // The sources are the ticked rows: a tick or a drive row that comes or goes changes them.
    // Refilling the list does not: the last ones ticked stay until a row is ticked.
    const CheckRowModel* rows = &ui_.sourceList->Rows();
    connect(rows, &QAbstractItemModel::dataChanged, this, &SourcesController::RebuildRoots);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &SourcesController::RebuildRoots);
}

bool SourcesController::ShowsDrives() const { return ShowsSources() && Kind() == SourceKind::RemovableDrives; }

// Read from the source-kind options whenever it is needed, not remembered from a click.
SourceKind SourcesController::Kind() const {
    if (ui_.sourceKind[0]->isChecked()) return SourceKind::CategoryFolders;
    if (ui_.sourceKind[1]->isChecked()) return SourceKind::RemovableDrives;
    return SourceKind::Nothing;
}

void SourcesController::ShowChosen() {
    mode_.SetSourceListShows(WindowMode::SourceList::Sources);
    if (Kind() == SourceKind::CategoryFolders) ShowCategoryFolders(ui_.sourceList->Rows());
    if (Kind() == SourceKind::RemovableDrives) drives_.Fill(ui_.sourceList);
}

void SourcesController::ShowDrivesAgain() {
    roots_.clear();
    mode_.SetSourceListShows(WindowMode::SourceList::Sources);
    drives_.Fill(ui_.sourceList);
}

// 网络资源 is refused; the choice and the source list stay as they were, so that a search still finds what
// the sources before it would.
void SourcesController::OnFmClick(int index) {
    if (index != 2) {
        chosen_ = index;
        return ShowChosen();
    }
    ShowMessage(ui_.window, tr("普通版不能下载网络资源！"));
    ui_.sourceKind[chosen_]->setChecked(true);
}

void SourcesController::RebuildRoots() {
    if (!ShowsSources()) return;
    roots_.clear();
    const CheckRowModel& rows = ui_.sourceList->Rows();
    for (int i = 0; i < rows.Count(); ++i)
        if (rows.Ticked(i)) roots_.append(RootOfRow(rows, i));
}
