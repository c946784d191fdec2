#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <expected>
#include <ostream>

// Readable Qt values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }
inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << '{';
    for (const QString& text : texts) *os << '"' << text.toStdString() << "\" ";
    *os << '}';
}
// A value, or the code of why not (an enum), as "unexpected(code)".
template <typename T, typename E>
void PrintTo(const std::expected<T, E>& result, std::ostream* os) {
    if (result) return PrintTo(*result, os);
    *os << "unexpected(" << int(result.error()) << ')';
}
