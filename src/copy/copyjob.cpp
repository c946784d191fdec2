#include "copy/copyjob.h"

#include "copy/destinationwriter.h"

void CopyProgress::SetTarget(const QByteArray& target) {
    const std::lock_guard lock(mutex_);
    target_ = target;
}

QByteArray CopyProgress::Target() const {
    const std::lock_guard lock(mutex_);
    return target_;
}

CopyJob::CopyJob(CopyPlan plan) : plan_(std::move(plan)), destinations_(DestinationsOf(plan_)) {
    reports_.resize(destinations_.size());
}

CopyJob::~CopyJob() {
    Stop();
    Wait();
}

std::vector<Shortage> CopyJob::Shortages() const { return ::Shortages(plan_, destinations_); }

void CopyJob::Start() {
    progress_.running = int(destinations_.size());
    for (size_t i = 0; i < destinations_.size(); ++i) {
        writers_.emplace_back([this, i] {
            reports_[i] = WriteDestination(plan_, destinations_[i], progress_);
            progress_.running.fetch_sub(1);
        });
    }
}

void CopyJob::Stop() { progress_.stop = true; }

bool CopyJob::Finished() const { return progress_.running.load() == 0; }

void CopyJob::Wait() {
    for (std::thread& writer : writers_)
        if (writer.joinable()) writer.join();
}

CopyReport CopyJob::Report() const {
    CopyReport report;
    report.destinations = reports_;
    report.stopped = progress_.stop.load();
    return report;
}
