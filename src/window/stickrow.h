#pragma once
#include <QString>

#include <chrono>
#include <deque>

#include "copy/copyreport.h"
#include "window/checkrowmodel.h"

// What a drive row says of the copy onto its drive.

// How fast a drive is written, over the last few seconds.
class StickRate {
  public:
    using Clock = std::chrono::steady_clock;
    // The bytes written so far, as seen at that time.
    void Add(qint64 bytesDone, Clock::time_point at);
    // Bytes a second; 0 until there is a second of samples to judge by.
    double BytesPerSecond() const;

  private:
    std::deque<std::pair<Clock::time_point, qint64>> samples_;
};

// While the copy runs: the share written, its percent, speed and time left.
StickStatus StickRunning(qint64 bytesDone, qint64 totalBytes, int filesDone, int fileCount, double bytesPerSecond);
// While the writer waits for the MP3 of the file it is at.
QString StickConvertingText();
// How the copy onto it ended, in words.
QString StickEndText(const DestinationReport& report);
// How the copy onto it ended, with the counts for its tooltip.
StickStatus StickEnded(const DestinationReport& report);
// Copied, already there, failed, verified: one line.
QString StickCounts(const DestinationReport& report);
