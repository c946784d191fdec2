#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QRadioButton>

#include "copy/copyplan.h"
#include "copy/copyrun.h"
#include "platform/paths.h"
#include "platform/programfolder.h"
#include "window/checkrowlist.h"
#include "window/copyprogress.h"
#include "window/fac.h"

namespace {
constexpr double kIdleTwips = 15;

// The category folder of List2's current row; nullopt when no row is current.
std::optional<QByteArray> CurrentFolder(const CheckRowList& list) {
    const int row = list.CurrentRow();
    if (row < 0) return std::nullopt;
    return JoinPath(ProgramFolder(), list.Rows().Row(row).native);
}

std::vector<RemovableDrive> TickedDrives(const CheckRowModel& rows) {
    std::vector<RemovableDrive> drives;
    for (int i = 0; i < rows.Count(); ++i)
        if (rows.Ticked(i) && rows.Drive(i)) drives.push_back(*rows.Drive(i));
    return drives;
}
}  // namespace

void Fac::OnCopClick() {
    // A click handled during the running copy's yield.
    if (CopyRunning) return;
    if (ListShowsSources) {
        ShowMessage(QStringLiteral("请搜索要复制的来源！"));
        return;
    }
    if (List1->Rows().TickedCount() == 0) {
        ShowMessage(QStringLiteral("请选择要复制的文件！"));
        List1->setFocus();
        return;
    }
    if (List2->Rows().TickedCount() == 0) {
        ShowMessage(QStringLiteral("请选择复制到的路径！"));
        List2->setFocus();
        return;
    }
    CopyPlan plan;
    if (Outs[1]->isChecked()) {
        plan = PlanFolderCopy(List1->Rows().TickedFound(), CurrentFolder(*List2));
    } else {
        std::vector<RemovableDrive> drives = TickedDrives(List2->Rows());
        if (!DrivesStillThere(List2, drives)) return;
        plan = PlanDriveCopy(List1->Rows().TickedFound(), std::move(drives));
    }
    const int fileCount = int(plan.files.size());
    CopyRunning = true;
    List1->setEnabled(false);
    auto yield = [] { QCoreApplication::processEvents(); };
    auto status = [this](const QByteArray& target) { Lmsg->setText(QFile::decodeName(target)); };
    auto progress = [&](qint64 copied, int done) {
        SetProgressTwips(ProgressTwips(double(copied), double(plan.totalBytes), done, fileCount));
    };
    const CopyHooks hooks{yield, status, progress};
    const int failed = RunCopy(plan, hooks);
    ShowMessage(CopyDoneText(failed));
    List1->setEnabled(true);
    SetProgressTwips(kIdleTwips);
    CopyRunning = false;
    ShowDriveSpace();  // the drives written to have less room now
}
