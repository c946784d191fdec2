#pragma once
#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "convert/mp3cache.h"
#include "fs/copyfailure.h"
#include "search/foundfile.h"

// The MP3s a copy writes in place of the files a car stereo may refuse. Each source is
// converted once however many destinations receive it, by a worker per core in the plan's
// order, ahead of the writers: a writer waits only for the file it is at. What the writers
// write is Written(): the plan's files, each convertible one replaced by its MP3 once ready.
class Mp3Conversions {
  public:
    Mp3Conversions(const std::vector<FoundFile>& files, int kbps, const QByteArray& cacheFolder);
    ~Mp3Conversions();  // stops the workers and waits for them
    Mp3Conversions(const Mp3Conversions&) = delete;
    Mp3Conversions& operator=(const Mp3Conversions&) = delete;

    // The files as the space check counts them: each MP3 at its size when the cache holds it,
    // else at its bit rate times the source's duration. Before Start.
    std::vector<FoundFile> Estimated();
    void Start();
    void Stop();
    // Blocks until the file at index is ready to write (at once for a file not converted);
    // Unconvertible when it could not be converted, SourceUnreadable when it could not be read.
    // stop ends the wait; the caller looks at it.
    Failure Await(size_t index);
    bool Converts(size_t index) const { return converts_[index]; }
    bool Ready(size_t index) const;
    // The files to write; an entry that is converted may be read once Await returned for it.
    const std::vector<FoundFile>& Written() const { return written_; }
    // Sources whose MP3 was written for this copy, and those of them converted now (not cached).
    int Converted() const { return converted_.load(); }
    int ConvertedAnew() const { return convertedAnew_.load(); }

  private:
    void Work();
    void Finish(size_t index, const CachedMp3& mp3);

    std::vector<FoundFile> sources_;
    std::vector<char> converts_;
    std::vector<FoundFile> written_;
    Mp3Cache cache_;
    Mp3Settings settings_;
    std::atomic<size_t> next_ = 0;
    std::atomic<bool> stop_ = false;
    std::atomic<int> converted_ = 0;
    std::atomic<int> convertedAnew_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<char> done_;
    std::vector<Failure> failures_;
    std::vector<std::thread> workers_;
};
