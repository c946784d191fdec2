/*
 * Converts the plan's convertible songs to MP3 on worker threads and hands the writers the file to
 * write at each index. The constructor marks which files convert and points each at a path beside
 * its source, so names can be worked out before any MP3 exists. Estimated, run before Start, sizes
 * the songs and finishes those the cache already holds. Workers take indexes in order from a
 * shared atomic counter; Finish records each result under the mutex and wakes waiters in Await,
 * which also returns once Stop is called.
 */
#include "copy/mp3conversions.h"

#include <sys/stat.h>

#include <algorithm>

#include "convert/mp3settings.h"
#include "text/paths.h"

namespace {
// Where a file's MP3 will be, for the names and folders the writers work out before it is made:
// beside the source, under the source's name with ".mp3".
QByteArray StandIn(const QByteArray& source) {
    const auto [folder, name] = SplitPath(source);
    return JoinPath(folder, Mp3NameOf(name));
}

FoundFile FileOf(const CachedMp3& mp3) {
    FoundFile file{mp3.path, mp3.bytes, 0, 0};
    struct stat info;
    // When lstat fails, device and inode stay 0; lstat looks at a link itself, not at what it
    // leads to.
    if (lstat(mp3.path.constData(), &info) == 0) file.device = info.st_dev, file.inode = info.st_ino;
    return file;
}
}  // namespace

Mp3Conversions::Mp3Conversions(const std::vector<FoundFile>& files, int kbps, const QByteArray& cacheFolder)
    : sources_(files),
      written_(files),
      cache_(cacheFolder, Mp3Settings{kbps}),
      settings_{ValidMp3Kbps(kbps)},
      done_(files.size(), 0),
      failures_(files.size()) {
    for (FoundFile& file : written_) {
        converts_.push_back(ConvertibleToMp3(file.path));
        if (converts_.back()) file.path = StandIn(file.path);
    }
}

Mp3Conversions::~Mp3Conversions() {
    Stop();
    for (std::thread& worker : workers_) worker.join();
}

std::vector<FoundFile> Mp3Conversions::Estimated() {
    std::vector<FoundFile> estimated = written_;
    for (size_t i = 0; i < estimated.size(); ++i) {
        if (!converts_[i] || stop_ || done_[i]) continue;
        // A song the cache knows is ready now, as it was checked: the workers pass it by.
        if (const std::optional<CachedMp3> known = cache_.Known(sources_[i].path)) {
            Finish(i, *known);
            // Finish has just replaced written_[i] with the cached MP3, real size included.
            estimated[i] = written_[i];
        } else if (const std::optional<qint64> bytes = EstimatedMp3Bytes(sources_[i].path, settings_))
            estimated[i].bytes = *bytes;
    }
    return estimated;
}

void Mp3Conversions::Start() {
    // Starts only once, and only when at least one file converts.
    if (!workers_.empty() || std::none_of(converts_.begin(), converts_.end(), [](char c) { return c; })) return;
    // hardware_concurrency may report 0, so there is always at least one worker.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) workers_.emplace_back([this] { Work(); });
}

void Mp3Conversions::Stop() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex so that a waiter in Await cannot test the flag and then miss the
        // notify.
        stop_ = true;
    }
    ready_.notify_all();
}

// In the plan's order, so that the writers, which follow it, wait as little as can be.
void Mp3Conversions::Work() {
    // Each index goes to one worker only; those Estimated already finished are passed by.
    for (size_t i = next_++; i < sources_.size() && !stop_; i = next_++)
        if (!Ready(i)) Finish(i, cache_.Get(sources_[i].path, &stop_));
}

void Mp3Conversions::Finish(size_t index, const CachedMp3& mp3) {
    {
        const std::lock_guard lock(mutex_);
        if (mp3) {
            written_[index] = FileOf(mp3);
            ++converted_;
            if (mp3.converted) ++convertedAnew_;
        } else if (mp3.error == ConvertError::Unreadable) {
            failures_[index] = SourceFailure(mp3.errnum);
        } else if (mp3.error == ConvertError::Undecodable || mp3.error == ConvertError::NoEncoder) {
            failures_[index] = {FailKind::Unconvertible, 0};
        } else {
            failures_[index] = {FailKind::Other, mp3.errnum};
        }
        // Set on failure too, so Await wakes and returns the recorded failure.
        done_[index] = 1;
    }
    ready_.notify_all();
}

bool Mp3Conversions::Ready(size_t index) const {
    const std::lock_guard lock(mutex_);
    return !converts_[index] || done_[index];
}

Failure Mp3Conversions::Await(size_t index) {
    if (!converts_[index]) return {};
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return done_[index] || stop_; });
    // Woken by Stop before the file was done: ECANCELED.
    return done_[index] ? failures_[index] : Failure{FailKind::Other, ECANCELED};
}
