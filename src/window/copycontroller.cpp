#include "window/copycontroller.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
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

// The final message, with each line of the report in its details.
QMessageBox* CopyEndBox(QWidget* owner, const CopyReport& report) {
    QMessageBox* box = MakeMessage(owner, CopyEndText(report));
    const QStringList lines = ReportLines(report);
    for (const QString& line : lines) qCInfo(lcCopy).noquote() << line;
    if (!lines.isEmpty()) {
        box->setDetailedText(lines.join('\n'));
        // Each line holds two paths and a reason: room enough to read most of them unbroken.
        if (auto* details = box->findChild<QTextEdit*>()) {
            details->setLineWrapMode(QTextEdit::NoWrap);
            details->setMinimumWidth(560);
        }
    }
    return box;
}

// The width of the bar in twips (15 twips to a pixel), held inside the progress strip.
void SetBarTwips(ProgressBar* bar, double twips) {
    const double bounded = std::clamp(twips, 0.0, double(kProgressAreaTwips));
    bar->resize(std::max(1, TwipsToPixels(bounded)), bar->height());
    bar->repaint();
}
}  // namespace

CopyController::CopyController(const MainWindowLayout& ui, WindowMode& mode, SourcesController& sources,
                               SearchController& search, DestinationsController& destinations, DrivesController& drives)
    : ui_(ui), mode_(mode), sources_(sources), search_(search), destinations_(destinations), drives_(drives) {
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
    if (sources_.ShowsSources()) return Refuse(tr("请搜索要复制的来源！"), nullptr);
    if (ui_.sourceList->Rows().TickedCount() == 0) return Refuse(tr("请选择要复制的文件！"), ui_.sourceList);
    if (ui_.destinationList->Rows().TickedCount() == 0) return Refuse(tr("请选择复制到的路径！"), ui_.destinationList);
    if (destinations_.ToFolder()) {
        const std::optional<QByteArray> folder = destinations_.FolderToCopyInto();
        if (!folder) return;
        Hold(false);
        return Check(PlanFolderCopy(search_.TickedFiles(), folder));
    }
    // What was ticked at the click is copied, once UDisks2 has said the sticks are still those
    // listed: the check of the copy begins there, and the window goes on meanwhile.
    Hold(true);
    phase_ = Phase::Confirming;
    confirming_ = PlanDriveCopy(search_.TickedFiles(), destinations_.TickedDrives());
    drives_.Confirm(
        ui_.destinationList, confirming_->drives,
        [this] {
        if (phase_ == Phase::Confirming) Check(*std::exchange(confirming_, std::nullopt));
        },
        [this] {
        confirming_.reset();
        EndUnwritten();
    });
}

// Nothing is copied; the user is told why, and the list to tick in has the focus once the box is closed.
void CopyController::Refuse(const QString& text, QWidget* focus) {
    OpenMessage(ui_.window, text, this, [focus] {
        if (focus) focus->setFocus();
    });
}

// The window is held in its copying mode from the click on: first the checks run beside it, then the writers.
void CopyController::Hold(bool toDrives) {
    toDrives_ = toDrives;
    stickPanel_->GiveBack();
    mode_.Enter(WindowMode::Mode::Copying);
    copyCaption_ = ui_.copyButton->text();
    ui_.copyButton->setText(tr("停止(&T)"));
    ui_.statusLine->setText(tr("正在检查复制目标…"));
}

// A copy stopped before its checks began ends as any stopped copy does, having written nothing.
void CopyController::Check(CopyPlan plan, bool stopped) {
    phase_ = Phase::Checking;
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
    if (phase_ != Phase::Checking || !job_->Checked() || stopQuestion_) return;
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
        phase_ = Phase::Asking;
        return OpenBeforeWriting(ui_.window, checks, toDrives_, this,
                                 [this](SpaceAnswer answer) { OnAskedBeforeWriting(answer); });
    }
    Write();
}

void CopyController::OnAskedBeforeWriting(SpaceAnswer answer) {
    if (answer == SpaceAnswer::Cancel) return EndUnwritten();
    KeepFolderAnswer(*job_, answer);
    if (answer == SpaceAnswer::Skip) {
        job_->Skip(SkippedRoots(job_->Checks()));
        if (job_->TargetCount() == 0) return EndUnwritten();
    }
    Write();
}

void CopyController::Write() {
    phase_ = Phase::Writing;
    // Targets show in the status line only for a copy onto drives; a folder's copy gives it back.
    if (!toDrives_) search_.ShowSelectedTotal();
    job_->Start();
    if (toDrives_) stickPanel_->Begin(job_->Destinations());
    ShowStickProgress();  // every stick's row shows its copy from the start, however quick another is
    progress_.start();
}

// The end is shown only once a question, if open, is answered.
void CopyController::OnWritersEnded() {
    if (phase_ != Phase::Writing || !job_->Finished() || stopQuestion_) return;
    Finish();
}

void CopyController::ShowProgress() {
    if (phase_ != Phase::Writing) return;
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
    if (phase_ != Phase::Writing || destination < 0 || destination >= job_->TargetCount()) return;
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
    job_->Wait();
    phase_ = Phase::Reporting;
    OpenBox(CopyEndBox(ui_.window, job_->Report()), this, [this](QMessageBox*) {
        End();
        ui_.destinationList->Rows().MoveStickEndsToToolTips();
        drives_.ShowSpace();  // the drives written to have less room now
        if (closeAfter_) ui_.window->close();
    });
}

void CopyController::EndUnwritten() {
    End();
    search_.ShowSelectedTotal();
}

void CopyController::End() {
    progress_.stop();
    mode_.Leave(WindowMode::Mode::Copying);
    ui_.copyButton->setText(copyCaption_);
    SetIdleBar();
    job_.reset();
    confirming_.reset();
    phase_ = Phase::Idle;
}

void CopyController::SetIdleBar() { SetBarTwips(ui_.progressBar, kIdleTwips); }

// The writers are done, or the final message is open: nothing is left to stop.
bool CopyController::Written() const {
    return phase_ == Phase::Idle || phase_ == Phase::Reporting || (phase_ == Phase::Writing && job_->Finished());
}

void CopyController::AskStop(bool closing) {
    if (stopQuestion_ || phase_ == Phase::Asking || Written()) return;
    stopQuestion_ = OpenYesNo(ui_.window, tr("确定要停止复制吗？"), this, [this, closing](bool stop) {
        stopQuestion_ = nullptr;
        OnStopAnswer(stop, closing);
    });
}

// What ended while the question was open goes on now.
void CopyController::OnStopAnswer(bool stop, bool closing) {
    if (stop && closing) closeAfter_ = true;
    if (stop && phase_ == Phase::Confirming) {  // still waiting for UDisks2: its answer is no longer wanted
        drives_.CancelConfirm();
        Check(*std::exchange(confirming_, std::nullopt), true);
    } else if (stop && job_) {
        job_->Stop();
    }
    if (phase_ == Phase::Checking && job_->Checked()) StartWriting();
    if (phase_ == Phase::Writing && job_->Finished()) Finish();
    if (phase_ == Phase::Idle && closeAfter_) ui_.window->close();  // the copy had ended meanwhile
}

// 否 keeps the window, also when the copy ended while the question was open.
bool CopyController::MayClose() {
    if (!Running()) return true;
    if (Written()) {
        closeAfter_ = true;  // once the final message is closed
        return false;
    }
    AskStop(true);
    return false;
}
