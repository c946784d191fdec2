/*
 * Switches what List1 and List2 list when their option buttons are clicked, and checks that chosen
 * drives are still mounted, telling the user and reshowing the drives when one is gone.
 */
#include <QPushButton>

#include "window/checkrowlist.h"
#include "window/fac.h"
#include "window/locationrows.h"

void Fac::OnFmClick(int index) {
    if (index == 0)
        ShowCategoryFolders(List1->Rows());
    else if (index == 1)
        ShowRemovableDrives(List1->Rows());
    else
        ShowMessage(tr("普通版不能下载网络资源！"));  // List1 keeps its rows
    ListShowsSources = true;
}

void Fac::OnOutsClick(int index) {
    if (index == 0) {
        ShowRemovableDrives(List2->Rows());
        Cmd->setText(tr("格盘(&D)"));
    } else {
        ShowCategoryFolders(List2->Rows());
        Cmd->setText(tr("新建(&N)"));
    }
}

bool Fac::DrivesStillThere(CheckRowList* list, const std::vector<RemovableDrive>& drives) {
    // Stops at the first drive gone, so only one message is shown; an empty list passes.
    for (const RemovableDrive& drive : drives) {
        if (StillMounted(drive)) continue;
        ShowDriveGone(list, drive);
        return false;
    }
    return true;
}

void Fac::ShowDriveGone(CheckRowList* list, const RemovableDrive& drive) {
    ShowMessage(tr("驱动器%1:已拔出或已更换，请重新选择。").arg(drive.letter));
    ShowRemovableDrives(list->Rows());
    if (list == List1) SourceRoots.clear();
}
