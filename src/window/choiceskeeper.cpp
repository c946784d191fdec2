/*
 * Restoring comes first and the connections are made only after it, so the clicks and ticks that
 * restoring makes are not written back through this object. From then on each change of extension
 * ticks, kinds or folder ticks is kept at once.
 */
#include "window/choiceskeeper.h"

#include <QCheckBox>
#include <QRadioButton>

#include "settings/lastchoices.h"
#include "window/checkrowlist.h"
#include "window/extensionboxes.h"
#include "window/sourcescontroller.h"

ChoicesKeeper::ChoicesKeeper(const MainWindowLayout& ui, ExtensionBoxes& extensions, const SourcesController& sources,
                             QObject* parent)
    : QObject(parent), ui_(ui), extensions_(extensions), sources_(sources) {}

// The options are clicked as the user would, so that the lists fill as the choice says.
void ChoicesKeeper::RestoreAndKeep() {
    const LastChoices last = ReadLastChoices();
    // No extensions kept: the boxes stay as they are.
    if (last.extensions) extensions_.Tick(*last.extensions);
    // Index 1 is the drives; any other kept kind clicks category folders.
    ui_.sourceKind[last.source == PlaceKind::RemovableDrives ? 1 : 0]->click();
    // Folder ticks are restored only if the click left the list showing category folders; drive
    // rows are passed over, so no drive is ticked from a kept choice.
    if (sources_.Kind() == SourceKind::CategoryFolders) {
        CheckRowModel& rows = ui_.sourceList->Rows();
        for (int i = 0; i < rows.Count(); ++i)
            if (!rows.Drive(i) && last.folders.contains(rows.Row(i).native)) rows.SetTicked(i, true);
    }
    // The destination buttons are the other way round: index 0 is the drives, 1 the category
    // folders.
    ui_.destinationKind[last.output == PlaceKind::CategoryFolders ? 1 : 0]->click();

    connect(&extensions_, &ExtensionBoxes::TicksChanged, this, [this] { KeepTickedExtensions(extensions_.Ticked()); });
    // 网络资源 is refused and never kept: the choice goes back to the kind before it.
    for (int i = 0; i < 2; ++i) {
        const PlaceKind kind = i == 0 ? PlaceKind::CategoryFolders : PlaceKind::RemovableDrives;
        // toggled fires on the button losing its check too; only the one turned on is kept.
        connect(ui_.sourceKind[i], &QRadioButton::toggled, this, [kind](bool on) {
            if (on) KeepSourceKind(kind);
        });
    }
    for (int i = 0; i < 2; ++i) {
        const PlaceKind kind = i == 0 ? PlaceKind::RemovableDrives : PlaceKind::CategoryFolders;
        connect(ui_.destinationKind[i], &QRadioButton::toggled, this, [kind](bool on) {
            if (on) KeepOutputKind(kind);
        });
    }
    const CheckRowModel* rows = &ui_.sourceList->Rows();
    connect(rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
        // Only tick changes are kept; other data changes leave the kept folders alone.
        if (roles.contains(Qt::CheckStateRole)) KeepFolders();
    });
    // A row taken out or the list reset keeps the ticks again, so a folder no longer listed drops
    // out.
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &ChoicesKeeper::KeepFolders);
    connect(rows, &QAbstractItemModel::modelReset, this, &ChoicesKeeper::KeepFolders);
}

// Only while the list shows the category folders to search: found files and drives are not kept.
void ChoicesKeeper::KeepFolders() {
    if (!sources_.ShowsSources() || sources_.Kind() != SourceKind::CategoryFolders) return;
    const CheckRowModel& rows = ui_.sourceList->Rows();
    QList<QByteArray> ticked;
    for (int i = 0; i < rows.Count(); ++i)
        if (rows.Ticked(i) && !rows.Drive(i)) ticked.append(rows.Row(i).native);
    KeepTickedFolders(ticked);
}
