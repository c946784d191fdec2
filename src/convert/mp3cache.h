#pragma once
#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <optional>
#include <set>

#include "convert/mp3convert.h"

// A source's MP3 as the cache holds it.
struct CachedMp3 {
    ConvertError error = ConvertError::None;
    int errnum = 0;
    QByteArray path;  // named as the source with ".mp3", in its entry's folder
    qint64 bytes = 0;
    bool converted = false;  // made now, not found in the cache

    explicit operator bool() const { return error == ConvertError::None; }
};

// The MP3s converted before, so that a song is converted once for every stick and every batch
// of sticks. An entry is a folder named by a digest of the source's bytes and the settings,
// holding the MP3 under the name of each source it was made for (links to one file). An MP3 is
// made nameless and named only once whole and on the disk: a killed run leaves nothing. The
// entries used least recently go first once the cache holds more than its bound, but never those
// a live Mp3Cache in this program has handed out.
class Mp3Cache {
  public:
    static constexpr qint64 kDefaultLimitBytes = qint64(2) << 30;
    // $XDG_CACHE_HOME/Tarn, or ~/.cache/Tarn.
    static QByteArray DefaultFolder();

    Mp3Cache(QByteArray folder, Mp3Settings settings, qint64 limitBytes = kDefaultLimitBytes);
    ~Mp3Cache();  // its entries may go from then on
    Mp3Cache(const Mp3Cache&) = delete;
    Mp3Cache& operator=(const Mp3Cache&) = delete;

    // The source's MP3, from the cache or converted now. Thread-safe.
    CachedMp3 Get(const QByteArray& source, const std::atomic<bool>* stop = nullptr);
    // The source's MP3 when the cache holds it for the source as it is now (its size and times
    // unchanged since it was converted), found without reading the source.
    std::optional<CachedMp3> Known(const QByteArray& source);

  private:
    QByteArray EntryOf(const QByteArray& contentKey) const;
    std::optional<CachedMp3> Lookup(const QByteArray& entry, const QByteArray& source);
    CachedMp3 Convert(const QByteArray& entry, const QByteArray& source, const std::atomic<bool>* stop);
    void Remember(const QByteArray& identity, const QByteArray& contentKey) const;
    bool Hold(const QByteArray& entry);  // true the first time this cache holds the entry

    QByteArray folder_;  // <cache>/mp3
    Mp3Settings settings_;
    qint64 limitBytes_;
    std::set<QByteArray> held_;
};
