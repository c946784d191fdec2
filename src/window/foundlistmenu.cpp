#include "window/foundlistmenu.h"

#include <QAction>
#include <QMenu>

#include "window/checkrowlist.h"
#include "window/sourcescontroller.h"

FoundListMenu::FoundListMenu(const MainWindowLayout& ui, const SourcesController& sources)
    : ui_(ui), sources_(sources) {
    ui_.sourceList->TakeRanges();
    connect(ui_.sourceList, &CheckRowList::RowMenuRequested, this, &FoundListMenu::OnMenu);
}

// Only on a found file; the sources' own menus are the categories' and the drives'. A command
// that would change nothing is shown greyed, so the menu tells what the folder holds.
void FoundListMenu::OnMenu(int row, const QPoint& at) {
    if (sources_.ShowsSources() || row < 0) return;
    const CheckRowModel& rows = ui_.sourceList->Rows();
    bool anyTicked = false;
    bool anyUnticked = false;
    for (const auto& [first, last] : rows.FolderRows(row)) {
        const int ticked = rows.TickedIn(first, last);
        anyTicked = anyTicked || ticked > 0;
        anyUnticked = anyUnticked || ticked <= last - first;
    }
    QMenu menu(ui_.window);
    menu.setObjectName(QStringLiteral("FoundMenu"));
    QAction* tick = menu.addAction(tr("勾选此文件夹中的文件(&F)"));
    QAction* untick = menu.addAction(tr("取消勾选此文件夹中的文件(&U)"));
    tick->setEnabled(anyUnticked);
    untick->setEnabled(anyTicked);
    QAction* chosen = menu.exec(at);
    if (chosen == tick || chosen == untick) TickFolderOf(row, chosen == tick);
}

void FoundListMenu::TickFolderOf(int row, bool ticked) {
    for (const auto& [first, last] : ui_.sourceList->Rows().FolderRows(row))
        ui_.sourceList->TickRows(first, last, ticked);
}
