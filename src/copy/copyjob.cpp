#include "copy/copyjob.h"

#include <algorithm>

#include "copy/destinationwriter.h"
#include "copy/stickrecord.h"
#include "drives/drives.h"

void CopyProgress::SetTarget(const QByteArray& target) {
    const std::lock_guard lock(mutex_);
    target_ = target;
}

QByteArray CopyProgress::Target() const {
    const std::lock_guard lock(mutex_);
    return target_;
}

void CopyProgress::MakeDestinations(int count) {
    destinations_ = std::make_unique<DestinationProgress[]>(size_t(count));
    destinationCount_ = count;
}

const DestinationProgress* CopyProgress::Of(int destination) const {
    return destination >= 0 && destination < destinationCount_.load() ? &destinations_[size_t(destination)] : nullptr;
}

DestinationProgress* CopyProgress::Of(int destination) {
    return destination >= 0 && destination < destinationCount_.load() ? &destinations_[size_t(destination)] : nullptr;
}

CopyJob::CopyJob(CopyPlan plan, QObject* parent) : QObject(parent), plan_(std::move(plan)) {
    if (plan_.mp3Kbps > 0)
        conversions_ = std::make_unique<Mp3Conversions>(
            plan_.files, plan_.mp3Kbps, plan_.mp3Cache.isEmpty() ? Mp3Cache::DefaultFolder() : plan_.mp3Cache);
}

CopyJob::~CopyJob() {
    Stop();
    Wait();
}

void CopyJob::Check() {
    if (!checker_.joinable() && !checked_) checker_ = std::thread([this] { RunChecks(); });
}

// The window checked the drives against UDisks2's list just before; what is left to see is that
// the device it listed is still the one mounted there, and that its file system answers, with a
// bound: a stick that stopped answering would hold the checks for good.
void CopyJob::RunChecks() {
    QList<QByteArray> silent;  // mount points that did not answer: their space is never asked for
    for (const RemovableDrive& drive : plan_.drives) {
        if (progress_.stop) break;
        const MountLook look = LookAtMount(drive.mountPoint, kMountLookTimeoutMs);
        if (!look.answered) silent.append(drive.mountPoint);
        if (SeenAt(drive, look) != MountSeen::Same) checks_.gone.push_back(drive);
    }
    // A drive gone is still a destination: its writer fails each file with the reason.
    if (!progress_.stop) destinations_ = DestinationsOf(plan_);
    const CopyPlan measured = Measured();
    for (const Destination& destination : destinations_) {
        if (progress_.stop) break;
        if (silent.contains(destination.root)) continue;
        for (Shortage& shortage : Shortages(measured, {destination})) checks_.shortages.push_back(std::move(shortage));
    }
    for (const Destination& destination : destinations_) {
        if (destination.kind != FileSystemKind::Fat32) continue;
        for (const FoundFile& file : measured.files)
            if (TooLargeForFat32(file.bytes))
                checks_.tooLarge.push_back({destination.letter, destination.root, file.path});
    }
    CheckForPlayers(measured);
    reports_.resize(destinations_.size());
    checked_ = true;
    emit ChecksEnded();
}

// The files as they are written: a song converted to MP3 is counted in mp3/ and plays.
void CopyJob::CheckForPlayers(const CopyPlan& measured) {
    for (const Destination& destination : destinations_) {
        if (progress_.stop) return;
        for (CrowdedFolder& folder : CrowdedFolders(plan_, measured.files, destination))
            checks_.crowded.push_back(std::move(folder));
        for (ManyFolders& many : TooManyFolders(plan_, measured.files, destination))
            checks_.manyFolders.push_back(std::move(many));
    }
    if (!plan_.drives.empty()) checks_.unplayed = UnplayedExtensions(measured.files);
}

CopyPlan CopyJob::Measured() {
    if (!conversions_ || progress_.stop) return plan_;
    CopyPlan measured = plan_;
    measured.files = conversions_->Estimated();
    measured.totalBytes = 0;
    for (const FoundFile& file : measured.files) measured.totalBytes += file.bytes;
    return measured;
}

const CopyChecks& CopyJob::Checks() {
    Check();
    if (checker_.joinable()) checker_.join();
    return checks_;
}

void CopyJob::Skip(const std::vector<QByteArray>& roots) {
    Checks();
    if (started_) return;
    std::erase_if(destinations_, [&](const Destination& destination) {
        return std::find(roots.begin(), roots.end(), destination.root) != roots.end();
    });
    reports_.resize(destinations_.size());
}

void CopyJob::SetFilesPerFolder(int files) {
    if (!started_) plan_.filesPerFolder = files;
}

void CopyJob::Start() {
    Checks();
    progress_.MakeDestinations(int(destinations_.size()));
    started_ = true;
    progress_.running = int(destinations_.size());
    if (destinations_.empty()) {
        emit WritersEnded();  // stopped before the checks knew any destination: nothing to write
        return;
    }
    if (conversions_) conversions_->Start();
    for (size_t i = 0; i < destinations_.size(); ++i) {
        writers_.emplace_back([this, i] {
            reports_[i] = WriteDestination(plan_, destinations_[i], progress_, *progress_.Of(int(i)), comparisons_,
                                           conversions_.get());
            Record(i);
            progress_.Of(int(i))->ended = true;
            emit DestinationEnded(int(i));
            if (progress_.running.fetch_sub(1) == 1) emit WritersEnded();
        });
    }
}

void CopyJob::Stop() {
    progress_.stop = true;
    if (conversions_) conversions_->Stop();
}

// Each stick's line is in the record by the time its row says how it ended.
void CopyJob::Record(size_t destination) {
    const std::optional<RemovableDrive>& drive = destinations_[destination].drive;
    if (!drive || plan_.recordFolder.isEmpty()) return;
    const int error = RecordStick(plan_.recordFolder, *drive, reports_[destination]);
    if (error && !recordFailed_.exchange(true)) emit RecordFailed(error);
}

bool CopyJob::Finished() const { return started_ && progress_.running.load() == 0; }

void CopyJob::Wait() {
    if (checker_.joinable()) checker_.join();
    for (std::thread& writer : writers_)
        if (writer.joinable()) writer.join();
}

CopyReport CopyJob::Report() const {
    CopyReport report;
    report.destinations = reports_;
    report.stopped = progress_.stop.load();
    if (conversions_) {
        report.converted = conversions_->Converted();
        report.convertedAnew = conversions_->ConvertedAnew();
    }
    return report;
}

DestinationReport CopyJob::ReportOf(int destination) const {
    const DestinationProgress* progress = progress_.Of(destination);
    return progress && progress->ended ? reports_[size_t(destination)] : DestinationReport{};
}
