/*
 * Builds the text of a found-file row and its tooltip. The row holds a name column measured in
 * code page 936 widths, the size, the byte count and the full path, joined by '|'. The folder
 * field names a file's folder from the longest searched place that holds it.
 */
#include "window/resultrow.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>

#include "text/codepage.h"
#include "text/paths.h"
#include "window/bytetext.h"
#include "window/plaintext.h"

namespace {
constexpr int kNameField = 56;
constexpr int kPadding = 50;
}  // namespace

// Pads the name with 50 spaces, then copies characters while their Cp936Width sum stays within 56.
// A character that would pass 56 is dropped and replaced by one space. For example, 55
// single-width characters followed by a width-2 character stop at 55, and the space brings the
// field to 56.
QString DisplayName(const QString& name) {
    const QString padded = name + QString(kPadding, QLatin1Char(' '));
    QString out;
    int used = 0;
    for (char32_t ch : padded.toUcs4()) {
        const int width = Cp936Width(ch);
        if (used + width > kNameField) {
            if (used < kNameField) out += QLatin1Char(' ');
            break;
        }
        out += QString::fromUcs4(&ch, 1);
        used += width;
    }
    return out;
}

QString ResultRowNameField(const QByteArray& path) { return DisplayName(QFile::decodeName(FileNameOf(path))); }

QString ResultRowText(const QByteArray& path, double bytes) {
    const QChar bar('|');
    // 'f' with 0 decimals prints the byte count as a whole number with no exponent.
    return ResultRowNameField(path) + bar + FormatSize(bytes) + bar + QString::number(bytes, 'f', 0) + bar +
           QFile::decodeName(path);
}

QString ResultRowFolderField(const QByteArray& path, const QList<QByteArray>& searched) {
    const QByteArray folder = SplitPath(path).first;
    QByteArray root;
    for (QByteArray place : searched) {
        while (place.size() > 1 && place.endsWith('/')) place.chop(1);
        // Trailing slashes are cut, though a lone '/' is kept. A place holds the folder when it
        // equals it or is a prefix ending at a '/', so /music does not hold /music2. The longest
        // place that holds it becomes root.
        const bool holds = folder == place || folder.startsWith(place.endsWith('/') ? place : place + '/');
        if (holds && place.size() > root.size()) root = place;
    }
    if (root.isEmpty()) return QFile::decodeName(folder);
    const QByteArray name = FileNameOf(root);
    // The part of folder after root is appended to root's FileNameOf, or to root itself when that
    // name is empty. With no root found, the whole folder is shown.
    return QFile::decodeName((name.isEmpty() ? root : name) + folder.sliced(root.size()));
}

QString FoundToolTip(const QByteArray& path, qint64 bytes) {
    // The byte count is shown as a plain number, and PlainAsRichText keeps any markup in the path
    // from being drawn.
    return PlainAsRichText(QFile::decodeName(path) + QLatin1Char('\n') +
                           QCoreApplication::translate("ResultRow", "%1 字节").arg(QString::number(bytes)));
}
