#include "window/autostick.h"

#include <algorithm>

#include "copy/copyjob.h"
#include "copy/stickrecord.h"
#include "window/autotexts.h"
#include "window/drivescontroller.h"
#include "window/stickline.h"

namespace {
StickStatus Bad(const QString& text, const QString& tip = {}) {
    StickStatus status;
    status.text = text;
    status.tip = tip;
    status.bad = true;
    return status;
}
}  // namespace

AutoStick::AutoStick(CopyPlan plan, StickLine* line, DrivesController& drives, QObject* parent)
    : QObject(parent), drive_(plan.drives.front()), line_(line), drives_(drives) {
    job_ = std::make_unique<CopyJob>(std::move(plan));
    connect(job_.get(), &CopyJob::ChecksEnded, this, &AutoStick::OnChecksEnded, Qt::QueuedConnection);
    connect(job_.get(), &CopyJob::WritersEnded, this, &AutoStick::OnWritersEnded, Qt::QueuedConnection);
    connect(job_.get(), &CopyJob::RecordFailed, this, &AutoStick::RecordFailed, Qt::QueuedConnection);
}

AutoStick::~AutoStick() = default;

void AutoStick::Start() { job_->Check(); }

void AutoStick::Stop() {
    if (job_) job_->Stop();
}

// Nothing is asked: a stick that is gone, not answering or short of room is left as it is.
void AutoStick::OnChecksEnded() {
    if (!job_ || job_->Started()) return;
    const CopyChecks& checks = job_->Checks();
    if (job_->Progress().stop) {
        DestinationReport stopped;
        stopped.stopped = true;
        if (line_) line_->Show(Bad(StickEndText(stopped)));
        return End(false);
    }
    if (!checks.gone.empty() || job_->TargetCount() == 0) {
        const QList<RemovableDrive>& now = drives_.Listed();
        const bool listed =
            std::any_of(now.begin(), now.end(), [&](const RemovableDrive& d) { return Unchanged(drive_, d); });
        if (line_) line_->Show(Bad(AutoStickGoneText(listed)));
        return End(false);
    }
    if (!checks.shortages.empty()) {
        const Shortage& shortage = checks.shortages.front();
        if (line_) line_->Show(Bad(AutoStickNoRoomText(), AutoStickNoRoomTip(shortage.needed, shortage.available)));
        return End(false);
    }
    job_->Start();
    ShowProgress();
}

void AutoStick::ShowProgress() {
    if (ended_ || !job_ || !job_->Started() || !line_) return;
    const DestinationProgress* own = job_->Progress().Of(0);
    if (!own || own->ended) return;
    const qint64 bytes = own->bytesDone;
    rate_.Add(bytes, StickRate::Clock::now());
    StickStatus status = StickRunning(bytes, job_->Plan().totalBytes, own->filesDone, int(job_->Plan().files.size()),
                                      rate_.BytesPerSecond());
    if (own->converting) status.text = StickConvertingText();
    line_->Show(status);
}

// A stick with every file verified is ejected; any other says why on its line and stays.
void AutoStick::OnWritersEnded() {
    if (!job_ || !job_->Finished() || ended_) return;
    job_->Wait();
    const DestinationReport report = job_->ReportOf(0);
    const bool filled = OutcomeOf(report) == StickOutcome::Done;
    if (line_) line_->Show(StickEnded(report));
    if (!filled) return End(false);
    if (job_->Progress().stop) return End(true);                // stopped as the window closes: not ejected now
    if (line_) line_->Ejected(AutoStickEjectingText(), false);  // no 弹出 of its own meanwhile
    QPointer<AutoStick> self(this);
    drives_.EjectEnded(drive_, [self](const EjectResult& result) {
        if (self) self->OnEjected(result);
    });
}

// A stick UDisks2 no longer lists was pulled out before it could be ejected: its last check of
// the files may not have ended, so it does not count as filled.
void AutoStick::OnEjected(const EjectResult& result) {
    const bool pulled = !result && result.error().step == EjectStep::NotListed;
    if (line_ && pulled) line_->Show(Bad(AutoStickGoneText(false)));
    if (line_ && !pulled)
        line_->Ejected(result ? AutoStickEjectedText() : AutoStickNotEjectedText(result.error()), !result);
    End(!pulled);
}

void AutoStick::End(bool filled) {
    if (ended_) return;
    ended_ = true;
    emit Finished(filled);
}
