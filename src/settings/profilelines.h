#pragma once
#include <QString>
#include <QStringView>

#include "settings/profiletext.h"

// Reading profile lines the way Windows profile files are read: names compare without regard to
// case, spaces around names and values do not count, the first match wins.

struct ProfileLine {
    enum class Kind { Other, Section, Key };  // Other: blank line, ";" comment or stray text
    Kind kind = Kind::Other;
    QStringView name;   // section or key name
    QStringView value;  // key value; empty for a key line without "="
};

ProfileLine ParseProfileLine(QStringView line);

// Where a key sits, as line indexes; -1 when absent. Only the first section of the name counts.
struct KeyPlace {
    qsizetype section = -1;    // the section's header line
    qsizetype lastEntry = -1;  // the section's last key line, or its header when it has none
    qsizetype key = -1;        // the key's first line in the section
};

KeyPlace FindKey(const ProfileText& profile, QStringView section, QStringView key);

// A stored value as a read returns it: enclosing quotes dropped, cut at the first NUL, then cut to
// at most maxBytes of the file's encoding without splitting a character.
QString ValueAsRead(QStringView value, ProfileEncoding encoding, int maxBytes);

// Spaces and tabs around a name or value; other Unicode spaces are part of the text.
QStringView TrimSpaces(QStringView text);
