#include "window/destinationscontroller.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>

#include "categories/categoryfolders.h"
#include "categories/folderlook.h"
#include "settings/programfolder.h"
#include "window/categorytext.h"
#include "window/checkrowlist.h"
#include "window/drivescontroller.h"
#include "window/filemanager.h"
#include "window/linequestion.h"
#include "window/locationrows.h"
#include "window/messagebox.h"

DestinationsController::DestinationsController(const MainWindowLayout& ui, DrivesController& drives)
    : ui_(ui), drives_(drives) {
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < ui_.destinationKind.size(); ++i) group->addButton(ui_.destinationKind[i], i);
    connect(group, &QButtonGroup::idClicked, this, &DestinationsController::OnOutsClick);
    connect(ui_.formatOrNewButton, &QPushButton::clicked, this, &DestinationsController::OnFormatOrNewClick);
    connect(ui_.openButton, &QPushButton::clicked, this, &DestinationsController::OnOpenClick);
    ui_.destinationList->ShowCurrentRow();  // the row the copy, format-or-new and open buttons act on
}

bool DestinationsController::ShowsDrives() const { return ui_.destinationKind[0]->isChecked(); }

bool DestinationsController::ToFolder() const { return ui_.destinationKind[1]->isChecked(); }

std::optional<QByteArray> DestinationsController::CurrentFolder() const {
    const int row = ui_.destinationList->CurrentRow();
    if (row < 0) return std::nullopt;
    return CategoryFolderPath(ui_.destinationList->Rows().Row(row).native);
}

// Only the row last clicked is the target, and only while it is ticked: a tick is what the user
// sees chosen. An added folder whose disk is gone or does not answer is not written into.
std::optional<QByteArray> DestinationsController::FolderToCopyInto() {
    const int row = ui_.destinationList->CurrentRow();
    if (row < 0 || !ui_.destinationList->Rows().Ticked(row)) {
        ShowMessage(ui_.window, tr("请选择复制到的路径！"));
        ui_.destinationList->setFocus();
        return std::nullopt;
    }
    const QByteArray name = ui_.destinationList->Rows().Row(row).native;
    const QList<Category> categories = LookAtCategories(kFolderLookTimeoutMs);
    ShowCategoryStates(ui_.destinationList->Rows(), categories);
    for (const Category& category : categories) {
        if (category.name != name || category.state == CategoryState::Ready) continue;
        ShowMessage(ui_.window, category.state == CategoryState::Elsewhere ? UnavailableCategoryText(category, true)
                                                                           : NotAnsweringCategoryText(category));
        return std::nullopt;
    }
    return WhereCategoryIs(name);
}

std::vector<RemovableDrive> DestinationsController::TickedDrives() const {
    return ui_.destinationList->Rows().TickedDrives();
}

void DestinationsController::ShowChosen() { Show(ToFolder() ? 1 : 0, {}); }

// The drives ticked stay ticked while category folders are shown, as long as they are there.
void DestinationsController::OnOutsClick(int index) {
    if (showsDrives_) tickedDrives_ = TickedDrives();
    Show(index, tickedDrives_);
}

void DestinationsController::Show(int index, const std::vector<RemovableDrive>& ticked) {
    showsDrives_ = index == 0;
    if (showsDrives_) {
        drives_.Fill(ui_.destinationList, ticked);
        ui_.formatOrNewButton->setText(tr("格盘(&D)"));
    } else {
        ShowCategoryFolders(ui_.destinationList->Rows());
        ui_.formatOrNewButton->setText(tr("新建(&N)"));
    }
}

// Formats the current drive, or makes a new category folder.
void DestinationsController::OnFormatOrNewClick() {
    if (ToFolder()) return MakeFolder();
    const int row = ui_.destinationList->CurrentRow();
    const RemovableDrive* drive = row < 0 ? nullptr : ui_.destinationList->Rows().Drive(row);
    if (drive) drives_.Format(ui_.destinationList, RemovableDrive(*drive));
}

void DestinationsController::MakeFolder() {
    OpenLineQuestion(ui_.window, {tr("添加目录"), tr("请输入影音分类名称"), tr("流行金曲")}, this,
                     [this](const QString& name) { MakeFolderNamed(name); });
}

// Cancelled or emptied, the question makes nothing; any other name that cannot be made says why.
void DestinationsController::MakeFolderNamed(const QString& name) {
    if (name.isEmpty()) return;
    const QByteArray bytes = QFile::encodeName(name);
    if (const std::expected<void, CategoryFailure> made = MakeCategoryFolder(bytes); !made)
        return ShowMessage(ui_.window, CategoryFailureText(made.error(), name));
    ui_.destinationList->Rows().AddTextRow(name, bytes);
}

// Opens the current destination in the desktop's file manager: with no current row, the home
// folder for drives and the program folder for category folders.
void DestinationsController::OnOpenClick() {
    const int row = ui_.destinationList->CurrentRow();
    if (ToFolder()) {
        const std::optional<QByteArray> folder = CurrentFolder();
        return OpenInFileManager(folder ? *folder : ProgramFolder());
    }
    if (row < 0) return OpenInFileManager(QFile::encodeName(QDir::homePath()));
    if (const RemovableDrive* drive = ui_.destinationList->Rows().Drive(row))
        drives_.Open(ui_.destinationList, RemovableDrive(*drive));
}
