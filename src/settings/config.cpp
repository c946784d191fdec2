#include "settings/config.h"

#include "settings/filebytes.h"
#include "settings/profileedit.h"
#include "settings/profilelines.h"
#include "settings/profiletext.h"
#include "settings/programfolder.h"
#include "settings/settingslog.h"
#include "text/paths.h"

#include <cstring>
#include <optional>

namespace {
const QString kSection = QStringLiteral("config");
// Far beyond any settings file we write; a larger file is not read at all, so that a stray
// multi-megabyte file in its place costs neither time nor memory.
constexpr qint64 kMaxFileBytes = 1 << 20;
// What a 255-byte read buffer holds before its closing NUL.
constexpr int kMaxValueBytes = 254;

QByteArray SettingsPath() { return JoinPath(ProgramFolder(), "Tarn.ini"); }

// A value is one line: a line break or NUL would end it in the file, so only what precedes it
// is written, which is also what a read would give back.
QString SingleLine(const QString& value) {
    qsizetype end = 0;
    while (end < value.size() && value[end] != '\n' && value[end] != '\r' && value[end] != QChar(0)) ++end;
    return value.left(end);
}

// The file decoded, or nothing when it is absent, unreadable, too large or neither UTF-8 nor
// code page 936.
std::optional<ProfileText> LoadSettings(const std::expected<QByteArray, NotRead>& file) {
    if (!file) return std::nullopt;
    return DecodeProfile(*file);
}
}  // namespace

QString ReadConfig(const QString& key) { return ReadSetting(kSection, key).value_or(QString()); }

void WriteConfig(const QString& key, const QString& value) { WriteSetting(kSection, key, value); }

std::optional<QString> ReadSetting(const QString& section, const QString& key) {
    if (TrimSpaces(key).isEmpty()) return std::nullopt;
    const std::optional<ProfileText> profile = LoadSettings(ReadBoundedFile(SettingsPath(), kMaxFileBytes));
    if (!profile) return std::nullopt;
    const KeyPlace place = FindKey(*profile, section, key);
    if (place.key < 0) return std::nullopt;
    return ValueAsRead(ParseProfileLine(profile->TextLine(place.key)).value, profile->encoding, kMaxValueBytes);
}

void WriteSetting(const QString& section, const QString& key, const QString& value) {
    if (!IsWritableKey(key)) return;
    const QByteArray path = SettingsPath();
    const std::expected<QByteArray, NotRead> file = ReadBoundedFile(path, kMaxFileBytes);
    std::optional<ProfileText> profile = LoadSettings(file);
    if (!file && file.error() == NotRead::Absent) profile = ProfileText{};
    // A file that is there but cannot be read whole is left alone rather than replaced: it may
    // hold something the user still needs.
    if (!profile) {
        qCWarning(lcSettings, "%s: left as it is, it cannot be read whole", path.constData());
        return;
    }
    const std::optional<QByteArray> bytes = WithProfileValue(*profile, section, key, SingleLine(value));
    if (!bytes) return;
    if (const int error = ReplaceFileAtomically(path, *bytes))
        qCWarning(lcSettings, "%s: not written: %s", path.constData(), strerror(error));
}
