/*
 * Finds or makes the MP3 for a source in the cache folder. Get first tries Known, which maps the
 * source's identity through a small record under mp3/known to a content key without reading the
 * source. Otherwise it computes the key, records it and looks in the entry for that key and bit
 * rate, linking an MP3 made for another name. Only when nothing is found does it convert into a
 * nameless file, name it in the entry once synced, and evict down to the byte limit. Entries are
 * pinned through Hold before anything can be found or named, and unpinned when the object is
 * destroyed.
 */
#include "convert/mp3cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>

#include <cerrno>
#include <mutex>

#include "convert/cacheentries.h"
#include "convert/convertlog.h"
#include "convert/sourcekey.h"
#include "text/paths.h"

using namespace cacheentries;

namespace {
// Eviction lists every entry: one at a time within the program.
std::mutex evictMutex;

const QByteArray kKnown = "known";

// Reads the record in one read of at most 128 bytes; a missing, empty or linked file gives
// nullopt.
std::optional<QByteArray> ReadSmallFile(const QByteArray& path) {
    const int fd = open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char bytes[128];
    const ssize_t got = read(fd, bytes, sizeof bytes);
    close(fd);
    return got > 0 ? std::optional(QByteArray(bytes, got)) : std::nullopt;
}

std::optional<qint64> RegularSize(const QByteArray& path) {
    struct stat info;
    // lstat rather than stat: a symbolic link standing in place of the MP3 counts as absent.
    if (lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return info.st_size;
}

// The MP3 carries its source's time, as a copied file does.
void TakeTimes(int fd, const QByteArray& source) {
    struct stat info;
    if (lstat(source.constData(), &info) != 0) return;
    // Access and modification times both; futimens works on the open descriptor even before the
    // file has a name.
    const timespec times[2] = {info.st_atim, info.st_mtim};
    futimens(fd, times);
}

CachedMp3 Failed(ConvertError error, int errnum) {
    CachedMp3 failed;
    failed.error = error;
    failed.errnum = errnum;
    return failed;
}
}  // namespace

QByteArray Mp3Cache::DefaultFolder() {
    QByteArray base = qgetenv("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored, as the XDG base-directory rules require.
    if (base.isEmpty() || !base.startsWith('/')) base = JoinPath(QFile::encodeName(QDir::homePath()), ".cache");
    return JoinPath(base, "Tarn");
}

Mp3Cache::Mp3Cache(QByteArray folder, Mp3Settings settings, qint64 limitBytes)
    : folder_(JoinPath(folder, "mp3")), settings_(settings), limitBytes_(limitBytes) {
    // Clamped once here so entry names and the encoder agree: asking for 170 gives entries named
    // <key>-160k.
    settings_.kbps = ValidMp3Kbps(settings_.kbps);
}

Mp3Cache::~Mp3Cache() {
    // Each held entry is unpinned once, matching the single Pin that Hold made for it.
    for (const QByteArray& entry : held_) Unpin(entry);
}

QByteArray Mp3Cache::EntryOf(const QByteArray& contentKey) const {
    // One folder per content and bit rate, e.g. <cache>/mp3/abc-320k for key abc at 320 kbps, so a
    // change of bit rate never reuses an MP3 of another rate.
    return JoinPath(folder_, contentKey + '-' + QByteArray::number(settings_.kbps) + 'k');
}

bool Mp3Cache::Hold(const QByteArray& entry) {
    // Static, so one lock serves every Mp3Cache object and guards held_ across the threads that
    // call Get.
    static std::mutex heldMutex;
    const std::lock_guard lock(heldMutex);
    // A repeated Hold of the same entry returns false and pins nothing, so each object pins an
    // entry at most once.
    if (!held_.insert(entry).second) return false;
    Pin(entry);
    return true;
}

// The entry's MP3 under the source's name; a source of the same bytes under another name is
// given a link to it.
std::optional<CachedMp3> Mp3Cache::Lookup(const QByteArray& entry, const QByteArray& source) {
    CachedMp3 found;
    found.path = JoinPath(entry, Mp3NameOf(FileNameOf(source)));
    // Held before the MP3 is checked, so an eviction in another thread cannot remove the entry
    // between the check and the caller's use.
    const bool firstUse = Hold(entry);
    std::optional<qint64> bytes = RegularSize(found.path);
    if (!bytes) {
        const QDir dir(QFile::decodeName(entry));
        // No MP3 under this name: any MP3 in the entry holds the same content, since the entry is
        // named by its key, so the first one listed is hard-linked under the source's name.
        const QStringList names = dir.entryList({QStringLiteral("*.mp3")}, QDir::Files);
        if (names.isEmpty()) return std::nullopt;
        const QByteArray other = JoinPath(entry, QFile::encodeName(names.front()));
        // EEXIST means another thread linked the same name first; the size check below then
        // decides.
        if (link(other.constData(), found.path.constData()) != 0 && errno != EEXIST) return std::nullopt;
        bytes = RegularSize(found.path);
        if (!bytes) return std::nullopt;
    }
    found.bytes = *bytes;
    if (firstUse) Touch(entry);  // once a copy: its order among the others is all that counts
    return found;
}

std::optional<CachedMp3> Mp3Cache::Known(const QByteArray& source) {
    const std::optional<QByteArray> identity = IdentityOf(source);
    if (!identity) return std::nullopt;
    // The record at <cache>/mp3/known/<identity> holds the content key; no record just means the
    // source must be read.
    const std::optional<QByteArray> key = ReadSmallFile(JoinPath(JoinPath(folder_, kKnown), *identity));
    if (!key) return std::nullopt;
    return Lookup(EntryOf(*key), source);
}

CachedMp3 Mp3Cache::Get(const QByteArray& source, const std::atomic<bool>* stop) {
    if (std::optional<CachedMp3> known = Known(source)) return *known;
    const std::optional<QByteArray> identity = IdentityOf(source);
    const std::optional<QByteArray> key = ContentKeyOf(source);
    if (!identity || !key) return Failed(ConvertError::Unreadable, identity ? errno : ENOENT);
    // Recorded before lookup and conversion, so even a failed conversion leaves the key for Known
    // next time.
    Remember(*identity, *key);
    const QByteArray entry = EntryOf(*key);
    if (std::optional<CachedMp3> cached = Lookup(entry, source)) return *cached;
    CachedMp3 made = Convert(entry, source, stop);
    // Evicts only after a new MP3 was added; a cache hit never grows the cache.
    if (made) {
        const std::lock_guard lock(evictMutex);
        Evict(folder_, limitBytes_);
    }
    return made;
}

// Kept so that the next copy of the same file need not read it to find its MP3.
void Mp3Cache::Remember(const QByteArray& identity, const QByteArray& contentKey) const {
    const QByteArray known = JoinPath(folder_, kKnown);
    if (!MakeFolders(known)) return;
    const int fd = OpenNameless(known);
    if (fd < 0) return;
    // The key goes into a nameless file that is named only when the whole key was written, so a
    // reader never sees a partial record.
    if (write(fd, contentKey.constData(), size_t(contentKey.size())) == contentKey.size())
        NameNameless(fd, JoinPath(known, identity));
    close(fd);
}

CachedMp3 Mp3Cache::Convert(const QByteArray& entry, const QByteArray& source, const std::atomic<bool>* stop) {
    if (!MakeFolders(folder_)) return Failed(ConvertError::WriteFailed, errno);
    const int fd = OpenNameless(folder_);
    if (fd < 0) return Failed(ConvertError::WriteFailed, errno);
    const Converted converted = ConvertToMp3(source, fd, settings_, stop);
    // Starts from the converter's result, so made stays failed unless both the conversion and the
    // naming below succeed.
    CachedMp3 made = Failed(converted.error, converted.errnum);
    made.path = JoinPath(entry, Mp3NameOf(FileNameOf(source)));
    if (converted) {
        TakeTimes(fd, source);
        Hold(entry);  // before it has a name: another conversion's eviction never takes it
        // Named only once on the disk: a cached file is read for every stick after.
        const bool named = fdatasync(fd) == 0 && MakeFolders(entry) && (NameNameless(fd, made.path) || errno == EEXIST);
        // An EEXIST from naming counts as success: an MP3 of the same content already has this
        // name in the entry.
        if (!named) made = Failed(ConvertError::WriteFailed, errno);
    }
    // Closing a file that was never named drops it, so a failed or stopped conversion leaves
    // nothing on the disk.
    close(fd);
    if (!made) {
        qCWarning(lcConvert).noquote() << "no MP3 for" << QString::fromLocal8Bit(source) << ":" << int(made.error)
                                       << (made.errnum ? QString::fromLocal8Bit(strerror(made.errnum)) : QString());
        return made;
    }
    // Size read after naming; 0 if the file has gone meanwhile.
    made.bytes = RegularSize(made.path).value_or(0);
    made.converted = true;
    return made;
}
