#pragma once
#include <QByteArray>

#include <optional>

// What names a source in the cache of converted files.

// A digest of the source's bytes (hex): the same song under any name or in any folder has one.
// nullopt when it cannot be read; errno says why.
std::optional<QByteArray> ContentKeyOf(const QByteArray& source);

// A digest of the source's path, file, size and times (hex): while none of them changes, its
// bytes have not either, so its content key can be kept rather than read again. nullopt when it
// is not a regular file.
std::optional<QByteArray> IdentityOf(const QByteArray& source);
