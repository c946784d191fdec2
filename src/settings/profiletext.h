#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// A settings file decoded for lookup, its bytes kept as they were, so that a write can leave
// every line but one exactly as found.

// UTF-8 is what we write; code page 936 is what the file holds when it was brought from Windows.
enum class ProfileEncoding { Utf8, Cp936 };

// Where one line lies in the bytes and in the decoded text.
struct ProfileLineSpan {
    qsizetype rawStart = 0;
    qsizetype rawEnd = 0;  // past the line's "\n", when it has one
    qsizetype textStart = 0;
    qsizetype textEnd = 0;  // before the line's "\r\n" or "\n"
};

struct ProfileText {
    ProfileEncoding encoding = ProfileEncoding::Utf8;
    QByteArray bom;  // a UTF-8 byte order mark ahead of the first line, kept as found
    QByteArray raw;  // the file after the byte order mark
    QString text;    // raw decoded
    QList<ProfileLineSpan> lines;

    QByteArrayView RawLine(qsizetype i) const {
        return QByteArrayView(raw).sliced(lines[i].rawStart, lines[i].rawEnd - lines[i].rawStart);
    }
    QStringView TextLine(qsizetype i) const {
        return QStringView(text).sliced(lines[i].textStart, lines[i].textEnd - lines[i].textStart);
    }
};

// Decodes a file as UTF-8 or, when it is not valid UTF-8, as code page 936; nullopt when it is
// neither, since then no line of it can be trusted.
std::optional<ProfileText> DecodeProfile(const QByteArray& bytes);

// Text in the file's own encoding (code page 936 writes "?" for what it lacks).
QByteArray EncodeProfileText(ProfileEncoding encoding, const QString& text);

// How many bytes a character takes in the file's encoding.
int EncodedWidth(ProfileEncoding encoding, char32_t ch);
