#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

#include "settings/profiletext.h"

// Setting one key of a profile while every other line stays byte for byte as it was.

// A key a write can store so that a read finds it again: not empty, no "=" or line break inside,
// not taken for a section header or a comment.
bool IsWritableKey(const QString& key);

// The file's bytes with key=value set in the first section of that name: the key's own line
// rewritten, or the key added after the section's last key, or the section added at the end.
// The value must be one line. nullopt when the file already holds exactly that line.
std::optional<QByteArray> WithProfileValue(const ProfileText& profile, const QString& section, const QString& key,
                                           const QString& value);
