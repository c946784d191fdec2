/*
 * Builds an extension filter text from ticked captions and tests file names against it. ExtMatcher
 * lowers the filter once; each Matches call lowers the name's suffix from its last dot, appends
 * "&", and searches the filter for that run.
 */
#include "search/extfilter.h"

#include <cstring>
#include <string_view>

QString BuildExtFilter(const QStringList& tickedCaptions) {
    QString filter;
    for (const QString& caption : tickedCaptions) filter += QLatin1Char('.') + caption + QLatin1Char('&');
    return filter;
}

ExtMatcher::ExtMatcher(const QString& filter) : lowered_(filter.toLower().toUtf8()) {}

bool ExtMatcher::Matches(const char* name, size_t length) const {
    const void* dotAt = memrchr(name, '.', length);
    if (dotAt == nullptr) return false;
    const char* dot = static_cast<const char*>(dotAt);
    const size_t suffixLength = length - size_t(dot - name);
    char buffer[64];
    std::string key;
    char* lowered = buffer;
    // A suffix of up to 63 bytes plus its "&" fits the stack buffer; a longer one uses key
    // instead.
    if (suffixLength + 1 > sizeof buffer) {
        key.resize(suffixLength + 1);
        lowered = key.data();
    }
    bool ascii = true;
    for (size_t i = 0; i < suffixLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(dot[i]);
        ascii = ascii && c < 0x80;
        lowered[i] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    // The closing "&" keeps a partial suffix from matching: for "a.mp", ".mp&" does not occur in
    // ".mp3&".
    lowered[suffixLength] = '&';
    const std::string_view filter(lowered_.constData(), size_t(lowered_.size()));
    if (ascii) return filter.find(std::string_view(lowered, suffixLength + 1)) != std::string_view::npos;
    // Letters outside ASCII: compare through Unicode lower case.
    const QByteArray unicode = QString::fromUtf8(dot, qsizetype(suffixLength)).toLower().toUtf8() + '&';
    return filter.find(std::string_view(unicode.constData(), size_t(unicode.size()))) != std::string_view::npos;
}
