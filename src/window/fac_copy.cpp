#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QTextEdit>
#include <QTimer>

#include "copy/copyjob.h"
#include "copy/copyplan.h"
#include "copy/copylog.h"
#include "text/paths.h"
#include "settings/programfolder.h"
#include "window/checkrowlist.h"
#include "window/copyprogress.h"
#include "window/copytexts.h"
#include "window/fac.h"

namespace {
constexpr double kIdleTwips = 15;
// The bar and status line are redrawn this often while a copy runs, whatever the files.
constexpr int kProgressMs = 100;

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

// 是(&Y) / 否(&N), 否 the default and the answer to Esc.
bool AskYesNo(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tarn"), text, QMessageBox::Yes | QMessageBox::No, owner);
    box.button(QMessageBox::Yes)->setText(Fac::tr("是(&Y)"));
    box.button(QMessageBox::No)->setText(Fac::tr("否(&N)"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void ShowCopyEnd(QWidget* owner, const CopyReport& report) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tarn"), CopyEndText(report), QMessageBox::Ok, owner);
    box.button(QMessageBox::Ok)->setText(Fac::tr("确定"));
    const QStringList lines = ReportLines(report);
    for (const QString& line : lines) qCInfo(lcCopy).noquote() << line;
    if (!lines.isEmpty()) {
        box.setDetailedText(lines.join('\n'));
        // Each line holds two paths and a reason: room enough to read most of them unbroken.
        if (auto* details = box.findChild<QTextEdit*>()) {
            details->setLineWrapMode(QTextEdit::NoWrap);
            details->setMinimumWidth(560);
        }
    }
    box.exec();
}
}  // namespace

void Fac::OnCopClick() {
    if (CopyRunning) {
        AskStopCopy();
        return;
    }
    if (ListShowsSources) {
        ShowMessage(tr("请搜索要复制的来源！"));
        return;
    }
    if (List1->Rows().TickedCount() == 0) {
        ShowMessage(tr("请选择要复制的文件！"));
        List1->setFocus();
        return;
    }
    if (List2->Rows().TickedCount() == 0) {
        ShowMessage(tr("请选择复制到的路径！"));
        List2->setFocus();
        return;
    }
    CopyPlan plan;
    if (Outs[1]->isChecked())
        plan = PlanFolderCopy(List1->Rows().TickedFound(), CurrentFolder(*List2));
    else
        plan = PlanDriveCopy(List1->Rows().TickedFound(), TickedDrives(List2->Rows()));
    StartCopy(std::make_shared<CopyJob>(std::move(plan)));
}

// The controls are held from the click on: first the checks run beside the window, then the writers.
void Fac::StartCopy(std::shared_ptr<CopyJob> job) {
    CopyRunning = true;
    copyJob_ = std::move(job);
    pausedForCopy_.clear();
    QList<QWidget*> controls{List1, List2, Find, Sel, Cmd};
    for (QRadioButton* button : fm) controls << button;
    for (QRadioButton* button : Outs) controls << button;
    for (QWidget* control : controls)
        if (control->isEnabled()) pausedForCopy_ << control, control->setEnabled(false);
    copText_ = Cop->text();
    Cop->setText(tr("停止(&T)"));
    Lmsg->setText(tr("正在检查复制目标…"));
    if (!copyTimer_) {
        copyTimer_ = new QTimer(this);
        connect(copyTimer_, &QTimer::timeout, this, &Fac::ShowCopyProgress);
    }
    // The checks' end and the writers' end are shown at once, not at the next tick.
    copyJob_->Notify([this] { QMetaObject::invokeMethod(this, &Fac::ShowCopyProgress, Qt::QueuedConnection); });
    copyJob_->Check();
    copyTimer_->start(kProgressMs);
}

// The checks are done: a drive gone or short of space is said before anything is written. A copy
// stopped meanwhile starts no writer that would write; its end is shown as any stopped copy's.
void Fac::StartWriting() {
    CopyJob& job = *copyJob_;
    const CopyChecks checks = job.Checks();
    const bool ask = !job.Progress().stop;
    if (ask && !checks.gone.empty()) {
        EndCopyUnwritten();
        ShowDriveGone(List2, checks.gone.front());
        return;
    }
    if (ask && !checks.shortages.empty()) {
        askingSpace_ = true;
        const bool go = AskYesNo(this, ShortageText(checks.shortages));
        askingSpace_ = false;
        if (!go) return EndCopyUnwritten();
    }
    job.Start();
}

void Fac::ShowCopyProgress() {
    if (!copyJob_ || askingSpace_) return;  // a late word, or the space question is open
    const CopyJob& job = *copyJob_;
    if (!job.Started()) {
        if (job.Checked() && !askingStop_) StartWriting();
        return;
    }
    const CopyProgress& progress = job.Progress();
    const int targets = job.TargetCount();
    SetProgressTwips(ProgressTwips(double(progress.bytesDone), double(job.Plan().totalBytes) * targets,
                                   progress.filesDone, int(job.Plan().files.size()) * targets));
    const QByteArray target = progress.Target();
    if (!target.isEmpty()) Lmsg->setText(QFile::decodeName(target));
    // The end is shown only once the stop question, if open, is answered.
    if (job.Finished() && !askingStop_) FinishCopy();
}

void Fac::FinishCopy() {
    copyTimer_->stop();
    const std::shared_ptr<CopyJob> job = std::exchange(copyJob_, nullptr);  // ended: shown once
    job->Wait();
    ShowCopyEnd(this, job->Report());
    EndCopy();
    ShowDriveSpace();  // the drives written to have less room now
    if (closeAfterCopy_) close();
}

void Fac::EndCopyUnwritten() {
    EndCopy();
    ShowSelectedTotal();
}

void Fac::EndCopy() {
    copyTimer_->stop();
    for (QWidget* control : std::as_const(pausedForCopy_)) control->setEnabled(true);
    pausedForCopy_.clear();
    Cop->setText(copText_);
    SetProgressTwips(kIdleTwips);
    copyJob_.reset();
    CopyRunning = false;
}

bool Fac::AskStopCopy() {
    if (askingStop_) return false;
    askingStop_ = true;
    const bool stop = AskYesNo(this, tr("确定要停止复制吗？"));
    askingStop_ = false;
    if (stop && copyJob_) copyJob_->Stop();
    return stop;
}

// Closing during a copy asks first; on 是 the window closes once the writers are done.
void Fac::closeEvent(QCloseEvent* event) {
    if (!CopyRunning) return QWidget::closeEvent(event);
    event->ignore();
    if (AskStopCopy()) closeAfterCopy_ = true;
}

void Fac::keyPressEvent(QKeyEvent* event) {
    if (CopyRunning && event->key() == Qt::Key_Escape) {
        AskStopCopy();
        return;
    }
    QWidget::keyPressEvent(event);
}
