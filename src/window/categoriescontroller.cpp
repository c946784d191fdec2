/*
 * Wires the source and destination lists to the category menu and to folders dropped on them.
 * Every action first checks that the list is showing categories at that moment, because the same
 * lists also show other things. Adding goes through AddExistingFolder, then appends a row to each
 * list showing categories; removing drops the link and then the matching rows. Refusals and
 * results are shown in a message box.
 */
#include "window/categoriescontroller.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QStandardPaths>
#include <expected>

#include "categories/addedfolders.h"
#include "categories/categoryfolders.h"
#include "categories/folderlook.h"
#include "settings/programfolder.h"
#include "window/categorytext.h"
#include "window/checkrowlist.h"
#include "window/destinationscontroller.h"
#include "window/filemanager.h"
#include "window/listmenu.h"
#include "window/messagebox.h"
#include "window/sourcescontroller.h"

namespace {
// Where music usually is; the home folder where there is no such folder.
QString StartFolder() {
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // An empty or missing music path fails isDir, and the home folder is used instead.
    return QFileInfo(music).isDir() ? music : QDir::homePath();
}

// Qt's own dialog rather than the desktop's, so that it looks and behaves the same everywhere.
QByteArray ChooseFolder(QWidget* owner) {
    QFileDialog dialog(owner, CategoriesController::tr("添加已有文件夹"), StartFolder());
    dialog.setObjectName(QStringLiteral("AddFolderDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, CategoriesController::tr("添加"));
    dialog.setLabelText(QFileDialog::Reject, CategoriesController::tr("取消"));
    // A cancelled dialog, or one with nothing selected, returns an empty array, which ChooseAndAdd
    // treats as nothing to add.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // encodeName gives the path as local 8-bit bytes, the form the category functions take.
    return QFile::encodeName(dialog.selectedFiles().first());
}

int RowNamed(const CheckRowModel& rows, const QByteArray& name) {
    for (int i = 0; i < rows.Count(); ++i)
        if (!rows.Drive(i) && rows.Row(i).native == name) return i;
    return -1;
}
}  // namespace

CategoriesController::CategoriesController(const MainWindowLayout& ui, SourcesController& sources,
                                           DestinationsController& destinations)
    : ui_(ui), sources_(sources), destinations_(destinations) {
    for (CheckRowList* list : {ui_.sourceList, ui_.destinationList}) {
        connect(list, &CheckRowList::RowMenuRequested, this,
                [this, list](int row, const QPoint& at) { OnMenu(list, row, at); });
        // The predicate is asked at drop time, so whether drops are taken follows what the list
        // shows then.
        list->TakeDroppedFolders([this, list] { return ShowsCategories(list); });
        connect(list, &CheckRowList::FoldersDropped, this, [this, list](const QList<QByteArray>& folders) {
            if (ShowsCategories(list)) Add(folders);  // the list may show something else by now
        });
    }
}

bool CategoriesController::ShowsCategories(const CheckRowList* list) const {
    // The source list counts only while it shows sources of the CategoryFolders kind; the
    // destination list only while the output is a folder.
    if (list == ui_.sourceList) return sources_.ShowsSources() && sources_.Kind() == SourceKind::CategoryFolders;
    return list == ui_.destinationList && destinations_.ToFolder();
}

QList<CheckRowList*> CategoriesController::ListsShowingCategories() const {
    QList<CheckRowList*> lists;
    for (CheckRowList* list : {ui_.sourceList, ui_.destinationList})
        if (ShowsCategories(list)) lists.append(list);
    return lists;
}

// On a category row or on the list's empty room; 从列表中移除 only for a folder taken in.
void CategoriesController::OnMenu(CheckRowList* list, int row, const QPoint& at) {
    if (!ShowsCategories(list)) return;
    // row < 0 is the list's empty room: name stays empty, so no remove entry is offered and 打开
    // opens the program folder.
    const QByteArray name = row < 0 ? QByteArray() : list->Rows().Row(row).native;
    QMenu menu(ui_.window);
    menu.setObjectName(QStringLiteral("CategoryMenu"));
    QAction* open = menu.addAction(tr("打开(&O)"));
    QAction* add = menu.addAction(tr("添加已有文件夹(&A)…"));
    QAction* remove = !name.isEmpty() && IsAddedFolder(name) ? menu.addAction(tr("从列表中移除(&R)")) : nullptr;
    AddListActions(menu, list);
    QAction* chosen = menu.exec(at);
    // chosen is non-null from here on, so a remove that was not offered (nullptr) can never match.
    if (!chosen) return;
    if (chosen == open) Open(list, row);
    if (chosen == add) ChooseAndAdd();
    if (chosen == remove) Remove(name);
}

void CategoriesController::Open(CheckRowList* list, int row) {
    // When the row has no category folder path, the program folder is opened instead.
    const std::optional<QByteArray> folder = row < 0 ? std::nullopt : CategoryFolderPath(list->Rows().Row(row).native);
    OpenInFileManager(folder ? *folder : ProgramFolder());
}

void CategoriesController::ChooseAndAdd() {
    const QByteArray folder = ChooseFolder(ui_.window);
    if (!folder.isEmpty()) Add({folder});
}

// Each folder comes in as the last row, not ticked, of every list that shows the categories;
// those that cannot say why, together.
void CategoriesController::Add(const QList<QByteArray>& folders) {
    QStringList refusals;
    for (const QByteArray& folder : folders) {
        // Each folder is checked with kFolderLookTimeoutMs; a refusal is collected and the
        // remaining folders are still tried.
        const std::expected<AddedFolder, AddFailure> added = AddExistingFolder(folder, kFolderLookTimeoutMs);
        if (!added) {
            refusals.append(AddFailureText(added.error(), QFile::decodeName(folder)));
            continue;
        }
        const QByteArray name = added->name;
        // The row shows the name AddExistingFolder returned, not the dropped path.
        for (CheckRowList* list : ListsShowingCategories()) list->Rows().AddTextRow(QFile::decodeName(name), name);
    }
    // All refusals appear in one message, one per line, after the accepted folders have been
    // added.
    if (!refusals.isEmpty()) ShowMessage(ui_.window, refusals.join(QLatin1Char('\n')));
}

void CategoriesController::Remove(const QByteArray& name) {
    // The target is read before the link is removed, so the closing message can name the folder.
    const QByteArray target = AddedFolderTarget(name);
    if (const std::expected<void, RemoveFailure> removed = RemoveAddedFolder(name); !removed)
        return ShowMessage(ui_.window, RemoveFailureText(removed.error(), QFile::decodeName(name)));
    // The row is looked up again in each list, since positions can differ between them.
    for (CheckRowList* list : ListsShowingCategories()) list->RemoveRow(RowNamed(list->Rows(), name));
    ShowMessage(ui_.window, RemovedText(QFile::decodeName(name), QFile::decodeName(target)));
}
