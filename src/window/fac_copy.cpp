#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>

#include "copy/copyplan.h"
#include "copy/copyprogress.h"
#include "copy/copyrun.h"
#include "window/checkrowlist.h"
#include "window/fac.h"

namespace {
constexpr double kIdleTwips = 15;
}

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
    const CopyPlan plan = TakeCopyPlan(List1->Rows(), Outs[1]->isChecked(), List2->Rows(), List2->CurrentRow());
    CopyRunning = true;
    List1->setEnabled(false);
    CopiedBytes = 0;
    const CopyHooks hooks{
        [] { QCoreApplication::processEvents(); },
        [this](const QString& target) { Lmsg->setText(target); },
        [this](double copied, double twips) {
        CopiedBytes = copied;
        SetProgressTwips(twips);
        },
        };
    const int failed = RunCopy(plan, hooks);
    ShowMessage(CopyDoneText(failed));
    List1->setEnabled(true);
    CopiedBytes = 0;
    SetProgressTwips(kIdleTwips);
    CopyRunning = false;
}
