/*
 * Holds the MP3 bit-rate choices, the source extensions that get converted, and the naming of an
 * MP3 after its source.
 */
#include "convert/mp3settings.h"

#include <array>

#include "text/paths.h"

namespace {
constexpr std::array kRates{128, 160, 192, 224, 256, 320};
constexpr std::array<const char*, 9> kConverted{"flac", "ape", "wav", "m4a", "aac", "ogg", "opus", "wma", "aiff"};
}  // namespace

int ValidMp3Kbps(int asked) {
    // Out of range goes to the top rate: 96 and 500 both give 320.
    if (asked < kRates.front() || asked > kRates.back()) return kRates.back();
    int valid = kRates.front();
    for (const int rate : kRates)
        if (rate <= asked) valid = rate;
    return valid;
}

bool ConvertibleToMp3(const QByteArray& path) {
    const QByteArray extension = ExtensionOf(FileNameOf(path)).toLower();
    for (const char* converted : kConverted)
        if (extension == converted) return true;
    return false;
}

QByteArray Mp3NameOf(const QByteArray& name) {
    const qsizetype dot = name.lastIndexOf('.');
    // Only the last dot counts, and a leading dot is kept: a.b.flac gives a.b.mp3, .flac gives
    // .flac.mp3.
    return (dot > 0 ? name.left(dot) : name) + ".mp3";
}
