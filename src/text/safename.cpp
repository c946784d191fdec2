/*
 * Rewrites an entry name one byte at a time; bytes of multi-byte UTF-8 characters are all 0x80 or
 * above, match no case here, and pass through unchanged.
 */
#include "text/safename.h"

namespace {

// The full-width form, in UTF-8, of a character the Windows file systems refuse.
const char* FullWidth(char c) {
    switch (c) {
        case '"':
            return "\xef\xbc\x82";
        case '*':
            return "\xef\xbc\x8a";
        case ':':
            return "\xef\xbc\x9a";
        case '<':
            return "\xef\xbc\x9c";
        case '>':
            return "\xef\xbc\x9e";
        case '?':
            return "\xef\xbc\x9f";
        case '\\':
            return "\xef\xbc\xbc";
        case '|':
            return "\xef\xbd\x9c";
        default:
            return nullptr;
    }
}

}  // namespace

QByteArray SafeEntryName(const QByteArray& name) {
    QByteArray safe;
    safe.reserve(name.size());
    for (const char c : name) {
        if (const char* wide = FullWidth(c))
            safe += wide;
        else if (uchar(c) < 0x20)
            safe += '_';
        else
            safe += c;
    }
    while (!safe.isEmpty() && (safe.back() == ' ' || safe.back() == '.')) safe.chop(1);
    // Trimming runs after replacement, so a name such as "..." or " " ends up empty and becomes
    // "_".
    return safe.isEmpty() ? QByteArray("_") : safe;
}
