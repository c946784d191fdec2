#pragma once
#include <QString>
#include <QStringList>

#include <expected>

// The extensions the window offers a box for, as Tarn.ini keeps them in 扩展名= of [config]:
// ".mp4.3gp.avi…", one extension after each ".". What stands before the first "." is no
// extension; it stays in the file as it was. "mp3" is always offered first and is not stored.

inline constexpr char kFirstExtension[] = "mp3";

// The stored extensions in their order. An empty or missing list is replaced by the default,
// which is stored.
QStringList ExtensionList();

enum class ExtensionRefusal {
    Empty,         // nothing typed
    NotAName,      // other than letters, digits, "-" and "_", or longer than 16
    AlreadyThere,  // offered already (mp3 included), letter case aside
    ListFull,      // the list would no longer fit the 254 bytes a value is read to
    LastOne,       // the last stored extension: an empty list would bring the default back
};

// The extension as the user may type it ("flac", ".FLAC", "*.flac"), in lower case; or why it is
// none.
std::expected<QString, ExtensionRefusal> ExtensionFromTyped(const QString& typed);

// Adds ext at the end of the stored list; the list as stored then, or why not.
std::expected<QStringList, ExtensionRefusal> AddExtension(const QString& ext);

// Takes the first stored item equal to ext out of the list; the list as stored then, or why not.
std::expected<QStringList, ExtensionRefusal> RemoveExtension(const QString& ext);
