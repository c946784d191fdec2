/*
 * Reads and writes the MP3 conversion switch and bitrate in [config].
 */
#include "settings/mp3setting.h"

#include "settings/config.h"

namespace {
const QString kSwitch = QStringLiteral("转换为MP3");
const QString kKbps = QStringLiteral("MP3码率");
constexpr int kLowest = 128;
constexpr int kHighest = 320;
}  // namespace

bool ConvertToMp3() { return ReadConfig(kSwitch).trimmed() == QLatin1String("1"); }

void SetConvertToMp3(bool on) { WriteConfig(kSwitch, on ? QStringLiteral("1") : QStringLiteral("0")); }

int Mp3Kbps() {
    bool ok = false;
    const int kbps = ReadConfig(kKbps).trimmed().toInt(&ok);
    // Absent, non-numeric or out-of-range values fall back to 320: "96" gives 320, " 192 " gives
    // 192.
    return ok && kbps >= kLowest && kbps <= kHighest ? kbps : kHighest;
}
