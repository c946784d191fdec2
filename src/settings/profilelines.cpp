/*
 * Parses profile lines into section headers, keys and other text, finds a key's line in the first
 * section of a given name, and shapes a stored value the way a read returns it. FindKey runs each
 * decoded line through ParseProfileLine, so lookup uses the same trimming and case rules as
 * parsing. CutToBytes measures each character with EncodedWidth, so a cut matches the byte count
 * in the file's own encoding.
 */
#include "settings/profilelines.h"

namespace {
bool IsSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f'; }

bool SameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QStringView WithoutQuotes(QStringView value) {
    // Only a matching pair of quotes at both ends is dropped; a lone quote, or two quotes that
    // differ, stays part of the value.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

// The longest prefix that fits in maxBytes, ending on a whole character.
QStringView CutToBytes(QStringView text, ProfileEncoding encoding, int maxBytes) {
    int bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype units = 1;
        char32_t ch = text[i].unicode();
        // A surrogate pair counts as one character, so it is measured as its whole code point; a
        // lone surrogate is measured on its own.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        bytes += EncodedWidth(encoding, ch);
        // Stops before the character that would overflow: with maxBytes 5 and UTF-8 text "abc中",
        // the running widths are 1, 2, 3, then 6, so the prefix is "abc".
        if (bytes > maxBytes) break;
        i += units;
    }
    return text.first(i);
}
}  // namespace

QStringView TrimSpaces(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    return text.sliced(begin, end - begin);
}

ProfileLine ParseProfileLine(QStringView line) {
    const QStringView text = TrimSpaces(line);
    if (text.isEmpty() || text.front() == u';') return {};
    if (text.front() == u'[') {
        const qsizetype close = text.indexOf(u']');
        // A "[" line without "]" is neither a header nor a key, so it neither opens a section nor
        // ends the one before.
        if (close < 0) return {};
        return {ProfileLine::Kind::Section, TrimSpaces(text.sliced(1, close - 1)), {}};
    }
    const qsizetype equals = text.indexOf(u'=');
    // A line with no "=" still counts as a key, with its whole trimmed text as the name and an
    // empty value.
    if (equals < 0) return {ProfileLine::Kind::Key, text, {}};
    return {ProfileLine::Kind::Key, TrimSpaces(text.first(equals)), TrimSpaces(text.sliced(equals + 1))};
}

KeyPlace FindKey(const ProfileText& profile, QStringView section, QStringView key) {
    const QStringView sectionName = TrimSpaces(section);
    const QStringView keyName = TrimSpaces(key);
    KeyPlace place;
    for (qsizetype i = 0; i < profile.lines.size(); ++i) {
        const ProfileLine line = ParseProfileLine(profile.TextLine(i));
        if (line.kind == ProfileLine::Kind::Section) {
            // The first header after the found section ends the search, so a later section of the
            // same name is never searched.
            if (place.section >= 0) break;
            if (SameName(line.name, sectionName)) place.section = place.lastEntry = i;
        } else if (line.kind == ProfileLine::Kind::Key && place.section >= 0) {
            place.lastEntry = i;
            if (SameName(line.name, keyName)) {
                place.key = i;
                break;
            }
        }
    }
    return place;
}

QString ValueAsRead(QStringView value, ProfileEncoding encoding, int maxBytes) {
    QStringView text = WithoutQuotes(value);
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) text = text.first(nul);
    return CutToBytes(text, encoding, maxBytes).toString();
}
