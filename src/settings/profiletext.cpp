/*
 * Decodes a settings file into text plus per-line offsets in both the bytes and the text, trying
 * UTF-8 first and code page 936 second. It also supplies the encoder and the byte widths that
 * writes need. DecodeProfile keeps the byte order mark apart only for UTF-8; for code page 936,
 * raw is the whole file.
 */
#include "settings/profiletext.h"

#include "text/codepage.h"

#include <QStringDecoder>

namespace {
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

std::optional<QString> DecodeUtf8(QByteArrayView bytes) {
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// "\n" is one byte in both encodings and never part of another character, so the n-th line of
// the bytes is the n-th line of the text.
QList<ProfileLineSpan> SpansOf(const QByteArray& raw, const QString& text) {
    QList<ProfileLineSpan> spans;
    qsizetype rawAt = 0;
    qsizetype textAt = 0;
    while (rawAt < raw.size()) {
        const qsizetype rawNewline = raw.indexOf('\n', rawAt);
        const qsizetype textNewline = text.indexOf(u'\n', textAt);
        ProfileLineSpan span{rawAt, rawNewline < 0 ? raw.size() : rawNewline + 1, textAt,
                             textNewline < 0 ? text.size() : textNewline};
        // A "\r" before "\n" stays inside the raw span but is left out of the text line, so
        // parsing sees the same line whichever line end the file uses.
        if (span.textEnd > span.textStart && text[span.textEnd - 1] == u'\r') --span.textEnd;
        spans.append(span);
        rawAt = span.rawEnd;
        textAt = textNewline < 0 ? text.size() : textNewline + 1;
    }
    return spans;
}
}  // namespace

std::optional<ProfileText> DecodeProfile(const QByteArray& bytes) {
    ProfileText profile;
    if (bytes.startsWith(kUtf8Bom)) profile.bom = kUtf8Bom;
    profile.raw = bytes.sliced(profile.bom.size());
    std::optional<QString> text = DecodeUtf8(profile.raw);
    if (!text) {
        profile.encoding = ProfileEncoding::Cp936;
        // Raw becomes all of the bytes again, so any leading mark bytes are decoded as part of the
        // first line in code page 936.
        profile.bom.clear();
        profile.raw = bytes;
        text = DecodeCp936(bytes);
        if (!text) return std::nullopt;
    }
    profile.text = std::move(*text);
    profile.lines = SpansOf(profile.raw, profile.text);
    return profile;
}

QByteArray EncodeProfileText(ProfileEncoding encoding, const QString& text) {
    return encoding == ProfileEncoding::Cp936 ? EncodeCp936(text) : text.toUtf8();
}

int EncodedWidth(ProfileEncoding encoding, char32_t ch) {
    if (encoding == ProfileEncoding::Cp936) return Cp936Width(ch);
    // Gives the UTF-8 length by code point range; for example, U+4E2D is below 0x10000 and takes 3
    // bytes.
    if (ch < 0x80) return 1;
    if (ch < 0x800) return 2;
    if (ch < 0x10000) return 3;
    return 4;
}
