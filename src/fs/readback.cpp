#include "fs/readback.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

#include "fs/together.h"

namespace {

constexpr size_t kReadChunk = size_t(1) << 20;

// The file's pages leave the cache (they are clean once flushed), so the reads that follow
// reach the device.
void DropCached(int fd) { posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); }

// Reads up to `bytes` from `offset` into the fingerprint; the bytes read, or -errno.
qint64 ReadInto(int fd, qint64 offset, qint64 bytes, std::vector<char>& buffer, Fingerprint& into) {
    qint64 done = 0;
    while (done < bytes) {
        const size_t want = size_t(std::min<qint64>(bytes - done, qint64(buffer.size())));
        const ssize_t n = pread(fd, buffer.data(), want, offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -errno;
        if (n == 0) break;
        into.Add(buffer.data(), size_t(n));
        done += n;
    }
    return done;
}

}  // namespace

std::expected<FileDigest, Failure> ReadBackWhole(int fd, qint64 expectedBytes) {
    DropCached(fd);
    std::vector<char> buffer(size_t(std::min<qint64>(std::max<qint64>(expectedBytes, 1), kReadChunk)));
    Fingerprint fingerprint(expectedBytes);
    // One byte past the expected size tells a longer file from a whole one.
    const qint64 read = ReadInto(fd, 0, expectedBytes + 1, buffer, fingerprint);
    if (read < 0) return std::unexpected(TargetFailure(int(-read)));
    return fingerprint.Value();
}

namespace {

// What a second read found, or why it could not read: the whole file, whose size is known to be
// `size`.
std::expected<FileDigest, Failure> ReadWhole(int fd, qint64 size) {
    std::vector<char> buffer(size_t(std::max<qint64>(size, 1)));
    Fingerprint whole(size);
    const qint64 read = ReadInto(fd, 0, size, buffer, whole);
    if (read < 0) return std::unexpected(TargetFailure(int(-read)));
    return whole.Value();
}

// The first and the last Fingerprint::kEndBytes of a file longer than both.
std::expected<FileDigest, Failure> ReadEnds(int fd, qint64 size) {
    std::vector<char> buffer(size_t(Fingerprint::kEndBytes));
    Fingerprint head(size);
    qint64 read = ReadInto(fd, 0, Fingerprint::kEndBytes, buffer, head);
    if (read < 0) return std::unexpected(TargetFailure(int(-read)));
    Fingerprint end(size, size - Fingerprint::kEndBytes);
    read = ReadInto(fd, size - Fingerprint::kEndBytes, Fingerprint::kEndBytes, buffer, end);
    if (read < 0) return std::unexpected(TargetFailure(int(-read)));
    return FileDigest{{}, head.Value().head, end.Value().tail, size};
}

}  // namespace

Failure CheckEnds(int fd, const FileDigest& expected, std::optional<Digest>* headRead) {
    struct stat info;
    if (fstat(fd, &info) != 0) return TargetFailure(errno);
    const qint64 size = expected.bytes;
    if (info.st_size != size) return {FailKind::Mismatch, 0};
    DropCached(fd);
    const bool whole = size <= kWholeAtEndBytes;
    const std::expected<FileDigest, Failure> found = whole ? ReadWhole(fd, size) : ReadEnds(fd, size);
    if (!found) return found.error();
    const bool same = whole ? *found == expected : found->head == expected.head && found->tail == expected.tail;
    if (same) return {};
    if (headRead) *headRead = found->head;
    return {FailKind::Mismatch, 0};
}

namespace {

Recheck RecheckIn(int folder, const NamedCheck& check) {
    const std::expected<Fd, int> file =
        OpenAt(folder, check.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (!file) return {TargetFailure(file.error()), {}};
    struct stat before;
    if (fstat(file->get(), &before) != 0) return {TargetFailure(errno), {}};
    Recheck recheck;
    recheck.failure = CheckEnds(file->get(), check.expected, &recheck.headRead);
    if (recheck.failure.kind != FailKind::Mismatch) return {recheck.failure, {}};
    const std::optional<PlacedFile>& placed = check.placed;
    if (!placed) return recheck;  // not known as placed: never removed
    // Judged once the bytes are read, so that a rewrite while they were read is seen too; the
    // name is looked up last, right before it is removed.
    struct stat after, named;
    const bool asPlaced = placed->Is(before) && fstat(file->get(), &after) == 0 && placed->Is(after) &&
                          fstatat(folder, check.name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                          placed->Is(named);
    if (!asPlaced) return {{FailKind::ChangedElsewhere, 0}, {}};
    unlinkat(folder, check.name.constData(), 0);
    return recheck;
}

// The files given, folder by folder, each folder's in inode order (their order on the device).
std::map<QByteArray, std::vector<size_t>> ByFolder(const std::vector<NamedCheck>& files) {
    std::map<QByteArray, std::vector<size_t>> byFolder;
    for (size_t i = 0; i < files.size(); ++i) byFolder[files[i].folder].push_back(i);
    const auto inode = [&](size_t i) { return files[i].placed ? files[i].placed->inode : 0; };
    for (auto& [name, indexes] : byFolder)
        std::stable_sort(indexes.begin(), indexes.end(), [&](size_t a, size_t b) { return inode(a) < inode(b); });
    return byFolder;
}

}  // namespace

// One folder open at a time: ten sticks in their last check at once, each with many extension
// folders, stay within a low limit on open files. A folder that cannot be opened fails its files.
std::vector<Recheck> RecheckNamed(const CopyRoot& root, const std::vector<NamedCheck>& files) {
    std::vector<Recheck> results(files.size());
    for (const auto& [name, indexes] : ByFolder(files)) {
        const std::expected<Fd, int> folder = root.OpenBelow(name, false);
        if (!folder) {
            for (const size_t i : indexes) results[i] = {TargetFailure(folder.error()), {}};
            continue;
        }
        ForEachTogether(indexes.size(), kReadersAtOnce,
                        [&](size_t i) { results[indexes[i]] = RecheckIn(folder->get(), files[indexes[i]]); });
    }
    return results;
}
