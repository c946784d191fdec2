#pragma once
#include <QString>
#include <optional>

// The settings file: Tarn.ini in the program folder, section "config".

// The value of key, or "" when the file, the section or the key is absent or unreadable.
// Names compare without regard to case, spaces around them ignored, the first match wins;
// the value is cut to 254 bytes (as the file stores it) at a character boundary.
QString ReadConfig(const QString& key);

// Writes key=value into section "config", creating file and section as needed. Only that
// key's line changes; the file is replaced atomically. A failed write is passed over.
// A file that is there but cannot be read (over 1 MiB, neither UTF-8 nor code page 936, not a
// plain file) is left untouched, as is the file when the key cannot be stored on one line.
void WriteConfig(const QString& key, const QString& value);

// The same for any section of Tarn.ini. A read gives nullopt when the key is absent, so that a
// key stored empty can be told from one never stored.
std::optional<QString> ReadSetting(const QString& section, const QString& key);
void WriteSetting(const QString& section, const QString& key, const QString& value);
