/*
 * Turns copy progress and final reports into what a drive row shows. StickRate keeps timed samples
 * of bytes written, and its BytesPerSecond feeds StickRunning. StickRunning builds the percent,
 * speed and time-left strings. StickEnded builds the closing status from a DestinationReport
 * through StickEndText and StickCounts. Speeds are shown in decimal units and durations as m:ss or
 * h:mm:ss.
 */
#include "window/stickrow.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include "copy/stickrecord.h"
#include "window/copytexts.h"

namespace {

// kRateWindow decides when the oldest sample is dropped. kFirstRate is the shortest span of
// samples that yields any rate.
constexpr auto kRateWindow = std::chrono::seconds(3);
constexpr auto kFirstRate = std::chrono::seconds(1);

// Decimal units, as sticks are sold and rated.
QString SpeedText(double bytesPerSecond) {
    // Example: 2,345,678 B/s gives "2.3 MB/s". For 800 B/s the KB value is raised to at least 1,
    // giving "1 KB/s".
    if (bytesPerSecond >= 1e6)
        return QCoreApplication::translate("StickRow", "%1 MB/s").arg(bytesPerSecond / 1e6, 0, 'f', 1);
    return QCoreApplication::translate("StickRow", "%1 KB/s").arg(std::max(1.0, bytesPerSecond / 1e3), 0, 'f', 0);
}

// Example: 3725 s gives hours 1, minutes 62 % 60 = 2 and rest "2:05". rest is padded to "02:05",
// so the result is "1:02:05". 65 s has no hours and gives just "1:05".
QString DurationText(qint64 seconds) {
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    const QString rest = QStringLiteral("%1:%2").arg(minutes).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return hours ? QStringLiteral("%1:%2").arg(hours).arg(rest.rightJustified(5, QLatin1Char('0'))) : rest;
}

}  // namespace

void StickRate::Add(qint64 bytesDone, Clock::time_point at) {
    // The oldest sample is dropped only while the next one is itself at least kRateWindow old. The
    // front is then the newest sample at least three seconds old, when there is one. Two samples
    // are always kept.
    samples_.emplace_back(at, bytesDone);
    while (samples_.size() > 2 && at - samples_[1].first >= kRateWindow) samples_.pop_front();
}

double StickRate::BytesPerSecond() const {
    // Example: 4,000,000 more bytes over 2 s gives 2e6. A span under a second gives 0, which
    // StickRunning takes as no speed known.
    if (samples_.size() < 2) return 0;
    const auto span = samples_.back().first - samples_.front().first;
    if (span < kFirstRate) return 0;
    return double(samples_.back().second - samples_.front().second) / std::chrono::duration<double>(span).count();
}

StickStatus StickRunning(qint64 bytesDone, qint64 totalBytes, int filesDone, int fileCount, double bytesPerSecond) {
    StickStatus status;
    // The share is by bytes when the total is known, else by files, else 0. Example: totalBytes 0
    // with 3 of 4 files gives 0.75, shown as "75%". int() truncates, so 0.999 shows "99%".
    status.done =
        totalBytes > 0 ? double(bytesDone) / double(totalBytes) : (fileCount > 0 ? double(filesDone) / fileCount : 0.0);
    status.done = std::clamp(status.done, 0.0, 1.0);
    status.percent = QStringLiteral("%1%").arg(int(status.done * 100));
    status.text = status.percent;
    if (bytesPerSecond > 0) {
        // Time left is rounded up and never negative. Example: 5,000,000 bytes at 2e6 B/s is 2.5
        // s, which becomes 3 and is shown as "0:03".
        const auto left = qint64(std::ceil(double(std::max<qint64>(0, totalBytes - bytesDone)) / bytesPerSecond));
        status.speed = SpeedText(bytesPerSecond);
        status.left = QCoreApplication::translate("StickRow", "剩余 %1").arg(DurationText(left));
        status.text += QStringLiteral("  ") + status.speed + QStringLiteral("  ") + status.left;
    }
    return status;
}

QString StickConvertingText() { return QCoreApplication::translate("StickRow", "转换中"); }
QString StickEndText(const DestinationReport& report) {
    // Each outcome other than Done returns its own text. Done leaves the switch for the closing
    // message below.
    switch (OutcomeOf(report)) {
        case StickOutcome::Counterfeit:
            return QCoreApplication::translate("StickRow", "该U盘实际容量可能小于标称容量（扩容盘），数据不可靠");
        case StickOutcome::Pulled:
            return QCoreApplication::translate("StickRow", "已拔出");
        case StickOutcome::Full:
            return QCoreApplication::translate("StickRow", "已满");
        case StickOutcome::StagingNotFolder:
            return FailureText(Failure{FailKind::StagingNotFolder});
        case StickOutcome::Mismatch:
            return QCoreApplication::translate("StickRow", "校验失败");
        case StickOutcome::FilesFailed:
            // %n takes the failed count, so the translation can choose its plural form.
            return QCoreApplication::translate("StickRow", "%n个文件失败", nullptr, int(report.failed.size()));
        case StickOutcome::Stopped:
            return QCoreApplication::translate("StickRow", "已停止");
        case StickOutcome::Done:
            break;
    }
    return QCoreApplication::translate("StickRow", "完成，可以拔出");
}

StickStatus StickEnded(const DestinationReport& report) {
    StickStatus status;
    status.tip = StickCounts(report);
    // bad is set by a counterfeit drive or any failed file, whatever outcome the text names. A
    // pulled stick with failed files is still bad.
    status.bad = report.counterfeit || !report.failed.empty();
    status.text = StickEndText(report);
    return status;
}

QString StickCounts(const DestinationReport& report) {
    return QCoreApplication::translate("StickRow", "已复制 %1，已存在 %2，失败 %3，已校验 %4")
        .arg(report.copied)
        .arg(report.present.size())
        .arg(report.failed.size())
        .arg(report.verified);
}
