#include "window/autocopy.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "window/autostick.h"
#include "window/autotexts.h"
#include "window/beforewriting.h"
#include "window/checkrowlist.h"
#include "window/drivescontroller.h"
#include "window/messagebox.h"
#include "window/recordnotice.h"
#include "window/searchcontroller.h"
#include "window/sourcescontroller.h"
#include "window/stickline.h"
#include "window/stickpanel.h"
#include "window/windowmode.h"

namespace {
// The sticks' lines are redrawn this often while any is written, as a copy's are.
constexpr int kProgressMs = 100;
}  // namespace

AutoCopy::AutoCopy(const MainWindowLayout& ui, WindowMode& mode, SearchController& search, SourcesController& sources,
                   DrivesController& drives, StickPanel* panel)
    : ui_(ui),
      mode_(mode),
      search_(search),
      sources_(sources),
      drives_(drives),
      panel_(panel),
      switch_(new QAction(AutoCopySwitchText(), ui.window)) {
    switch_->setObjectName(QStringLiteral("AutoCopy"));
    switch_->setCheckable(true);  // never kept: off at every start
    connect(switch_, &QAction::toggled, this, &AutoCopy::OnToggled);
    ui_.destinationList->AddMenuAction(switch_);
    connect(&drives_, &DrivesController::DrivesListed, this, &AutoCopy::OnDrivesListed);
    progress_.setInterval(kProgressMs);
    connect(&progress_, &QTimer::timeout, this, &AutoCopy::ShowProgress);
}

AutoCopy::~AutoCopy() = default;

bool AutoCopy::Running() const {
    return std::any_of(sticks_.begin(), sticks_.end(), [](const AutoStick* stick) { return !stick->Ended(); });
}

void AutoCopy::SetSwitch(bool on) {
    const QSignalBlocker quiet(switch_);
    switch_->setChecked(on);
}

void AutoCopy::OnToggled(bool on) {
    if (on && !TurnOn()) return SetSwitch(false);
    if (on) return;
    on_ = false;
    ReleaseWhenDone();  // the sticks being filled go on
}

// The files are those ticked now; the sticks listed now are the ones never touched.
bool AutoCopy::TurnOn() {
    if (!mode_.Is(WindowMode::Mode::Idle) && !mode_.Is(WindowMode::Mode::AutoCopying)) {
        ui_.statusLine->setText(AutoCopyBusyText());
        return false;
    }
    if (sources_.ShowsSources() || ui_.sourceList->Rows().TickedCount() == 0) {
        ui_.statusLine->setText(AutoCopyNothingTickedText());
        return false;
    }
    mode_.Enter(WindowMode::Mode::AutoCopying);
    plan_ = PlanDriveCopy(search_.TickedFiles(), {});
    TakeCopySettings(plan_, search_.SearchedRoots());
    known_ = drives_.Listed();
    on_ = true;
    if (!Running()) {  // a new round: the last one's lines and counts go
        for (AutoStick* stick : sticks_) delete stick;
        sticks_.clear();
        panel_->Clear();
        filled_ = failed_ = 0;
        recordSaid_ = false;
    }
    ui_.statusLine->setText(AutoCopyOnText());
    ShowCounts();  // sticks of the last round still being filled
    return true;
}

void AutoCopy::OnDrivesListed() {
    const QList<RemovableDrive> now = drives_.Listed();
    if (on_)
        for (const RemovableDrive& drive : now)
            if (!Known(drive)) Arrive(drive);
    known_ = now;
}

// Listed before, or being filled already (a stick that was listed again while it is written).
bool AutoCopy::Known(const RemovableDrive& drive) const {
    return std::any_of(known_.begin(), known_.end(), [&](const RemovableDrive& k) { return SameStick(k, drive); }) ||
           Writes(drive);
}

bool AutoCopy::Writes(const RemovableDrive& drive) const {
    return std::any_of(sticks_.begin(), sticks_.end(),
                       [&](const AutoStick* stick) { return !stick->Ended() && SameStick(stick->Drive(), drive); });
}

void AutoCopy::Arrive(const RemovableDrive& drive) {
    CopyPlan plan = plan_;
    plan.drives = {drive};
    auto* stick = new AutoStick(std::move(plan), panel_->Add(drive, EndedLineOf(drive.letter)), drives_, this);
    sticks_.push_back(stick);
    connect(stick, &AutoStick::Finished, this, &AutoCopy::OnStickEnded);
    connect(stick, &AutoStick::RecordFailed, this, [this](int error) {
        if (!std::exchange(recordSaid_, true)) SayRecordFailed(ui_.window, error);
    });
    stick->Start();
    progress_.start();
    ShowCounts();
}

// A stick that took a letter another stick had this round takes its line: one line for each
// place in the hub, however many sticks it has held.
StickLine* AutoCopy::EndedLineOf(QChar letter) {
    const auto ended = std::find_if(sticks_.begin(), sticks_.end(), [&](const AutoStick* stick) {
        return stick->Ended() && stick->Drive().letter == letter;
    });
    if (ended == sticks_.end()) return nullptr;
    StickLine* line = (*ended)->Line();
    delete *ended;
    sticks_.erase(ended);
    return line;
}

void AutoCopy::OnStickEnded(bool filled) {
    ++(filled ? filled_ : failed_);
    ShowCounts();
    if (Running()) return;
    progress_.stop();
    ReleaseWhenDone();
    if (closeAfter_) ui_.window->close();
}

void AutoCopy::ShowProgress() {
    for (AutoStick* stick : sticks_) stick->ShowProgress();
}

void AutoCopy::ShowCounts() {
    const int running = int(std::count_if(sticks_.begin(), sticks_.end(), [](auto* s) { return !s->Ended(); }));
    if (filled_ + failed_ + running > 0) ui_.statusLine->setText(AutoCopyCountsText(filled_, running, failed_));
}

void AutoCopy::ReleaseWhenDone() {
    if (on_ || Running()) return;
    mode_.Leave(WindowMode::Mode::AutoCopying);
    if (filled_ + failed_ == 0) search_.ShowSelectedTotal();
}

void AutoCopy::AskStop(bool closing) {
    if (stopQuestion_ || !Running()) return;
    const QString text = QCoreApplication::translate("CopyController", "确定要停止复制吗？");
    stopQuestion_ = OpenYesNo(ui_.window, text, this, [this, closing](bool stop) {
        stopQuestion_ = nullptr;
        if (stop) Stop(closing);
    });
}

// The switch goes off and every stick being written stops; none is ejected.
void AutoCopy::Stop(bool closing) {
    closeAfter_ = closeAfter_ || closing;
    on_ = false;
    SetSwitch(false);
    for (AutoStick* stick : sticks_) stick->Stop();
    if (Running()) return;  // the window closes once the last has ended
    ReleaseWhenDone();
    if (closeAfter_) ui_.window->close();
}

bool AutoCopy::MayClose() {
    if (!Running()) return true;
    AskStop(true);
    return false;
}
