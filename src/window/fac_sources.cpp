#include <QPushButton>

#include "locations/categoryfolders.h"
#include "locations/driverows.h"
#include "window/checkrowlist.h"
#include "window/fac.h"

void Fac::OnFmClick(int index) {
    if (index == 0)
        ListCategoryFolders(List1->Rows());
    else if (index == 1)
        ListRemovableDrives(List1->Rows());
    else
        ShowMessage(QStringLiteral("普通版不能下载网络资源！"));  // List1 keeps its rows
    ListShowsSources = true;
}

void Fac::OnOutsClick(int index) {
    if (index == 0) {
        ListRemovableDrives(List2->Rows());
        Cmd->setText(QStringLiteral("格盘(&D)"));
    } else {
        ListCategoryFolders(List2->Rows());
        Cmd->setText(QStringLiteral("新建(&N)"));
    }
}
