#include "settings/profileedit.h"

#include "settings/profilelines.h"

namespace {
QByteArrayView LineEndOf(QByteArrayView line) {
    if (line.endsWith("\r\n")) return "\r\n";
    if (line.endsWith('\n')) return "\n";
    return {};
}

// New lines follow the file's own line ends: "\r\n" in a file from Windows, "\n" otherwise.
QByteArray LineEndFor(const ProfileText& profile) {
    const qsizetype newline = profile.raw.indexOf('\n');
    return newline > 0 && profile.raw[newline - 1] == '\r' ? "\r\n" : "\n";
}

// The bytes before position at, with a line end added when they stop inside a last line.
QByteArray HeadEndingLine(const ProfileText& profile, qsizetype at, const QByteArray& lineEnd) {
    QByteArray head = profile.bom + profile.raw.first(at);
    if (at > 0 && !head.endsWith('\n')) head += lineEnd;
    return head;
}

// Keeps the key's line up to and including its "=" (indent, spelling and spaces as they were).
std::optional<QByteArray> ReplaceValue(const ProfileText& profile, qsizetype at, const QString& value) {
    const QByteArrayView old = profile.RawLine(at);
    const QByteArrayView lineEnd = LineEndOf(old);
    const QByteArrayView content = old.first(old.size() - lineEnd.size());
    // "=" is never part of a multi-byte character in either encoding, so its byte marks the place.
    const qsizetype equals = content.indexOf('=');
    const QByteArray head = equals >= 0 ? content.first(equals + 1).toByteArray() : content.toByteArray() + '=';
    const QByteArray line = head + EncodeProfileText(profile.encoding, value) + lineEnd.toByteArray();
    if (line == old) return std::nullopt;
    const ProfileLineSpan& span = profile.lines[at];
    return profile.bom + profile.raw.first(span.rawStart) + line + profile.raw.sliced(span.rawEnd);
}
}  // namespace

bool IsWritableKey(const QString& key) {
    const QStringView name = TrimSpaces(key);
    if (name.isEmpty() || name.front() == u'[' || name.front() == u';') return false;
    for (QChar c : name)
        if (c == u'=' || c == u'\n' || c == u'\r' || c == QChar(0)) return false;
    return true;
}

std::optional<QByteArray> WithProfileValue(const ProfileText& profile, const QString& section, const QString& key,
                                           const QString& value) {
    const KeyPlace place = FindKey(profile, section, key);
    if (place.key >= 0) return ReplaceValue(profile, place.key, value);
    const QByteArray lineEnd = LineEndFor(profile);
    const QByteArray entry = EncodeProfileText(profile.encoding, TrimSpaces(key).toString() + u'=' + value) + lineEnd;
    if (place.section >= 0) {
        const qsizetype at = profile.lines[place.lastEntry].rawEnd;
        return HeadEndingLine(profile, at, lineEnd) + entry + profile.raw.sliced(at);
    }
    const QByteArray header =
        EncodeProfileText(profile.encoding, u'[' + TrimSpaces(section).toString() + u']') + lineEnd;
    return HeadEndingLine(profile, profile.raw.size(), lineEnd) + header + entry;
}
