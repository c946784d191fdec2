#include "window/copycontroller.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <algorithm>

#include "copy/copyjob.h"
#include "copy/copylog.h"
#include "window/beforewriting.h"
#include "window/checkrowlist.h"
#include "window/copyprogress.h"
#include "window/copytexts.h"
#include "window/destinationscontroller.h"
#include "window/drivescontroller.h"
#include "window/geometry.h"
#include "window/messagebox.h"
#include "window/progressbar.h"
#include "window/recordnotice.h"
#include "window/searchcontroller.h"
#include "window/sourcescontroller.h"
#include "window/stickpanel.h"

namespace {
constexpr double kIdleTwips = 15;
// The bar and status line are redrawn this often while a copy runs, whatever the files.
constexpr int kProgressMs = 100;

void ShowCopyEnd(QWidget* owner, const CopyReport& report) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tarn"), CopyEndText(report), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QCoreApplication::translate("MainWindow", "确定"));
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

// The width of the bar in twips (15 twips to a pixel), held inside the progress strip.
void SetBarTwips(ProgressBar* bar, double twips) {
    const double bounded = std::clamp(twips, 0.0, double(kProgressAreaTwips));
    bar->resize(std::max(1, TwipsToPixels(bounded)), bar->height());
    bar->repaint();
}
}  // namespace

CopyController::CopyController(const MainWindowLayout& ui, SourcesController& sources, SearchController& search,
                               DestinationsController& destinations, DrivesController& drives)
    : ui_(ui), sources_(sources), search_(search), destinations_(destinations), drives_(drives) {
    progress_.setInterval(kProgressMs);
    connect(&progress_, &QTimer::timeout, this, &CopyController::ShowProgress);
    connect(ui_.copyButton, &QPushButton::clicked, this, &CopyController::OnCopyClick);
    stickPanel_ = MakeStickPanel(ui_, drives_);
}

// A copy still running when the window goes is stopped, and its writers end what they write.
CopyController::~CopyController() = default;

void CopyController::OnCopyClick() {
    if (Running()) {
        AskStop();
        return;
    }
    if (sources_.ShowsSources()) return ShowMessage(ui_.window, tr("请搜索要复制的来源！"));
    if (ui_.sourceList->Rows().TickedCount() == 0) {
        ShowMessage(ui_.window, tr("请选择要复制的文件！"));
        return ui_.sourceList->setFocus();
    }
    if (ui_.destinationList->Rows().TickedCount() == 0) {
        ShowMessage(ui_.window, tr("请选择复制到的路径！"));
        return ui_.destinationList->setFocus();
    }
    if (destinations_.ToFolder()) {
        const std::optional<QByteArray> folder = destinations_.FolderToCopyInto();
        if (!folder) return;
        Hold(false);
        return Check(PlanFolderCopy(search_.TickedFiles(), folder));
    }
    // What was ticked at the click is copied, once UDisks2 has said the sticks are still those
    // listed: the check of the copy begins there, and the window goes on meanwhile.
    Hold(true);
    confirming_ = PlanDriveCopy(search_.TickedFiles(), destinations_.TickedDrives());
    drives_.Confirm(
        ui_.destinationList, confirming_->drives,
        [this] {
        if (confirming_) Check(*std::exchange(confirming_, std::nullopt));
        },
        [this] {
        confirming_.reset();
        EndUnwritten();
    });
}

// The controls are held from the click on: first the checks run beside the window, then the writers.
void CopyController::Hold(bool toDrives) {
    toDrives_ = toDrives;
    running_ = true;
    stickPanel_->GiveBack();
    paused_.clear();
    QList<QWidget*> controls{ui_.sourceList, ui_.destinationList, ui_.searchButton, ui_.selectAllButton,
                             ui_.formatOrNewButton};
    for (QRadioButton* button : ui_.sourceKind) controls << button;
    for (QRadioButton* button : ui_.destinationKind) controls << button;
    for (QWidget* control : controls)
        if (control->isEnabled()) paused_ << control, control->setEnabled(false);
    copyCaption_ = ui_.copyButton->text();
    ui_.copyButton->setText(tr("停止(&T)"));
    ui_.statusLine->setText(tr("正在检查复制目标…"));
    emit RunningChanged(true);
}

// A copy stopped before its checks began ends as any stopped copy does, having written nothing.
void CopyController::Check(CopyPlan plan, bool stopped) {
    TakeCopySettings(plan, search_.SearchedRoots());
    job_ = std::make_unique<CopyJob>(std::move(plan));
    ui_.destinationList->Rows().ClearStickStatuses();
    rates_.clear();
    connect(job_.get(), &CopyJob::ChecksEnded, this, &CopyController::OnChecksEnded, Qt::QueuedConnection);
    connect(job_.get(), &CopyJob::WritersEnded, this, &CopyController::OnWritersEnded, Qt::QueuedConnection);
    connect(job_.get(), &CopyJob::DestinationEnded, this, &CopyController::OnDestinationEnded, Qt::QueuedConnection);
    connect(
        job_.get(), &CopyJob::RecordFailed, this, [this](int error) { SayRecordFailed(ui_.window, error); },
        Qt::QueuedConnection);
    if (stopped) job_->Stop();
    job_->Check();
}

// Answered once the stop question, if open, is closed.
void CopyController::OnChecksEnded() {
    if (!job_ || job_->Started() || !job_->Checked() || askingStop_) return;
    StartWriting();
}

// The checks are done: a drive gone or short of space is said before anything is written. A copy
// stopped meanwhile starts no writer that would write; its end is shown as any stopped copy's.
void CopyController::StartWriting() {
    const CopyChecks checks = job_->Checks();
    const bool ask = !job_->Progress().stop;
    if (ask && !checks.gone.empty()) {
        EndUnwritten();
        drives_.SayGone(ui_.destinationList, checks.gone.front());
        return;
    }
    if (ask && AsksBeforeWriting(checks)) {
        askingSpace_ = true;
        const SpaceAnswer answer = AskBeforeWriting(ui_.window, checks, toDrives_);
        askingSpace_ = false;
        if (answer == SpaceAnswer::Cancel) return EndUnwritten();
        KeepFolderAnswer(*job_, answer);
        if (answer == SpaceAnswer::Skip) {
            job_->Skip(SkippedRoots(checks));
            if (job_->TargetCount() == 0) return EndUnwritten();
        }
    }
    // Targets show in the status line only for a copy onto drives; a folder's copy gives it back.
    if (!toDrives_) search_.ShowSelectedTotal();
    job_->Start();
    if (toDrives_) stickPanel_->Begin(job_->Destinations());
    ShowStickProgress();  // every stick's row shows its copy from the start, however quick another is
    progress_.start();
}

// The end is shown only once a question, if open, is answered.
void CopyController::OnWritersEnded() {
    if (!job_ || !job_->Finished() || askingStop_ || askingSpace_) return;
    Finish();
}

void CopyController::ShowProgress() {
    if (!job_ || !job_->Started()) return;
    const CopyJob& job = *job_;
    const CopyProgress& progress = job.Progress();
    const int targets = job.TargetCount();
    SetBarTwips(ui_.progressBar, ProgressTwips(double(progress.bytesDone), double(job.Plan().totalBytes) * targets,
                                               progress.filesDone, int(job.Plan().files.size()) * targets));
    const QByteArray target = progress.Target();
    if (toDrives_ && !target.isEmpty()) ui_.statusLine->setText(QFile::decodeName(target));
    ShowStickProgress();
}

// Each drive's row shows how far the copy onto it has come, until it ends.
void CopyController::ShowStickProgress() {
    const CopyJob& job = *job_;
    const CopyProgress& progress = job.Progress();
    const auto now = StickRate::Clock::now();
    rates_.resize(size_t(progress.Destinations()));
    for (int i = 0; i < progress.Destinations(); ++i) {
        const DestinationProgress& own = *progress.Of(i);
        const Destination& destination = job.Destinations()[size_t(i)];
        if (!destination.drive || own.ended) continue;
        const qint64 bytes = own.bytesDone;
        rates_[size_t(i)].Add(bytes, now);
        StickStatus status = StickRunning(bytes, job.Plan().totalBytes, own.filesDone, int(job.Plan().files.size()),
                                          rates_[size_t(i)].BytesPerSecond());
        if (own.converting) status.text = StickConvertingText();
        ShowStick(destination.drive->blockObject, status);
    }
}

// A drive whose writer is done says how it ended at once, while the others go on.
void CopyController::OnDestinationEnded(int destination) {
    if (!job_ || destination < 0 || destination >= job_->TargetCount()) return;
    const Destination& ended = job_->Destinations()[size_t(destination)];
    if (ended.drive) ShowStick(ended.drive->blockObject, StickEnded(job_->ReportOf(destination)));
}

void CopyController::ShowStick(const QString& blockObject, const StickStatus& status) {
    ui_.destinationList->Rows().SetStickStatus(blockObject, status);
    stickPanel_->SetStatus(blockObject, status);
}

void CopyController::Finish() {
    ShowProgress();  // the bar at its end while the message is open
    progress_.stop();
    const std::unique_ptr<CopyJob> job = std::move(job_);
    job->Wait();
    ShowCopyEnd(ui_.window, job->Report());
    End();
    ui_.destinationList->Rows().MoveStickEndsToToolTips();
    drives_.ShowSpace();  // the drives written to have less room now
    if (closeAfter_) ui_.window->close();
}

void CopyController::EndUnwritten() {
    End();
    search_.ShowSelectedTotal();
}

void CopyController::End() {
    progress_.stop();
    for (QWidget* control : std::as_const(paused_)) control->setEnabled(true);
    paused_.clear();
    ui_.copyButton->setText(copyCaption_);
    SetIdleBar();
    job_.reset();
    running_ = false;
    emit RunningChanged(false);
}

void CopyController::SetIdleBar() { SetBarTwips(ui_.progressBar, kIdleTwips); }

// The writers are done, or the final message is open: nothing is left to stop.
bool CopyController::Written() const { return !confirming_ && (!job_ || job_->Finished()); }

bool CopyController::AskStop() {
    if (askingStop_ || askingSpace_ || Written()) return false;
    askingStop_ = true;
    const bool stop = AskYesNo(ui_.window, tr("确定要停止复制吗？"));
    askingStop_ = false;
    if (stop && job_) job_->Stop();
    if (stop && confirming_) {  // still waiting for UDisks2: its answer is no longer wanted
        drives_.CancelConfirm();
        Check(*std::exchange(confirming_, std::nullopt), true);
    }
    // What ended while the question was open goes on now.
    if (job_ && !job_->Started() && job_->Checked()) StartWriting();
    if (job_ && job_->Finished()) Finish();
    return stop;
}

// 否 keeps the window, also when the copy ended while the question was open.
bool CopyController::MayClose() {
    if (!Running()) return true;
    if (Written()) {
        closeAfter_ = true;  // once the final message is closed
        return false;
    }
    if (!AskStop()) return false;
    closeAfter_ = Running();  // ended already, or closes the window when it does
    return !Running();
}
