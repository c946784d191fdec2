#include "copy/targetnames.h"

#include <sys/stat.h>
#include <QString>
#include <QStringDecoder>

#include <algorithm>

#include "fs/filecopy.h"
#include "fs/samebytes.h"
#include "text/numberedname.h"
#include "text/paths.h"

namespace {

// The stem and the extension with its dot; a leading dot starts a hidden name, not an extension.
std::pair<QByteArray, QByteArray> SplitExtension(const QByteArray& name) {
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0) return {name, {}};
    return {name.left(dot), name.mid(dot)};
}

}  // namespace

QByteArray NumberedFileName(const QByteArray& name, int number) {
    const auto [stem, extension] = SplitExtension(name);
    return NumberedName(stem, number, extension);
}

bool SourceComparisons::Same(const std::vector<FoundFile>& files, size_t first, size_t second) {
    if (files[first].bytes != files[second].bytes) return false;
    if (files[first].path == files[second].path) return true;
    const std::optional<Digest> a = DigestOf(files, first);
    const std::optional<Digest> b = DigestOf(files, second);
    if (!a || !b || *a != *b) return false;
    const std::pair key{std::min(first, second), std::max(first, second)};
    {
        const std::lock_guard lock(mutex_);
        if (const auto known = known_.find(key); known != known_.end()) return known->second;
    }
    // Read outside the lock: another destination's writer may be comparing another pair.
    const bool same = SameBytes(files[first].path, files[second].path);
    const std::lock_guard lock(mutex_);
    known_.emplace(key, same);
    return same;
}

std::optional<Digest> SourceComparisons::DigestOf(const std::vector<FoundFile>& files, size_t index) {
    {
        const std::lock_guard lock(mutex_);
        if (const auto known = digests_.find(index); known != digests_.end()) return known->second;
    }
    const std::optional<Digest> digest = ::DigestOf(files[index].path);
    const std::lock_guard lock(mutex_);
    digests_.emplace(index, digest);
    return digest;
}

// FAT and exFAT keep modification times to 2 seconds; NTFS to 100 ns.
DestinationQuestions QuestionsOnDisk(FileSystemKind kind) {
    const std::chrono::nanoseconds slack =
        kind == FileSystemKind::Posix ? std::chrono::nanoseconds(0) : std::chrono::seconds(2);
    const auto same = [slack](const QByteArray& path, const QByteArray& source) {
        return IsCopyOf(path, source, slack);
    };
    const auto sizeOf = [](const QByteArray& path) -> qint64 {
        struct stat info;
        return lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) ? qint64(info.st_size) : -1;
    };
    return {PathExists, same, sizeOf};
}

TargetNames::TargetNames(const std::vector<FoundFile>& files, const Destination& destination,
                         DestinationQuestions questions, SourceComparisons& comparisons)
    : files_(files), destination_(destination), questions_(std::move(questions)), comparisons_(comparisons) {}

// FAT, exFAT and NTFS ignore case; a name that is not UTF-8 is kept as its bytes, so two
// such names never pass for one.
QByteArray TargetNames::KeyOf(const QByteArray& folder, const QByteArray& name) const {
    const QByteArray path = JoinPath(folder, name);
    if (destination_.kind == FileSystemKind::Posix) return path;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(path);
    return decoder.hasError() ? path : text.toCaseFolded().toUtf8();
}

TargetPath TargetNames::TargetOfTaken(size_t index) const {
    TargetPath target = TargetOf(destination_, files_[index].path);
    if (const auto numbered = numberedNames_.find(index); numbered != numberedNames_.end())
        target.name = numbered->second;
    return target;
}

TargetNames::Family& TargetNames::FamilyOf(const QByteArray& key) {
    Family& family = families_[key];
    if (!family.seeded) {
        family.seeded = true;
        const size_t owner = owners_.at(key);
        family.bySize[files_[owner].bytes].push_back(owner);
    }
    return family;
}

// The earliest file under that name with the bytes of this one.
std::optional<size_t> TargetNames::SameIn(const QByteArray& key, size_t index) {
    Family& family = FamilyOf(key);
    const auto group = family.bySize.find(files_[index].bytes);
    if (group == family.bySize.end()) return std::nullopt;
    for (const size_t member : group->second)
        if (comparisons_.Same(files_, member, index)) return member;
    return std::nullopt;
}

TargetName TargetNames::Name(size_t index) {
    const FoundFile& file = files_[index];
    TargetName named;
    named.target = TargetOf(destination_, file.path);
    named.refusedCharacter = named.target.name != FileNameOf(file.path);
    const QByteArray key = KeyOf(named.target.folder, named.target.name);
    const QByteArray path = JoinPath(named.target.folder, named.target.name);
    const auto owner = owners_.find(key);
    const bool first = owner == owners_.end();
    if (first) {
        owners_.emplace(key, index);
        if (!questions_.exists(path)) return named;
        heldBefore_.insert(key);
    }
    // What the destination held is left as it is: the file itself is there already, or this
    // one takes the next free number. Anything but a file there (a link, a folder) counts as
    // the file, as it always has: nothing is written through it or beside it.
    if (heldBefore_.contains(key)) {
        if (questions_.sizeOf(path) < 0 || questions_.same(path, file.path)) {
            named.kind = TargetName::Kind::Present;
            return named;
        }
        named.nameOnDestination = true;
    }
    if (first) return Numbered(index, key, std::move(named));
    if (const std::optional<size_t> same = SameIn(key, index)) {
        named.kind = TargetName::Kind::Duplicate;
        named.duplicateOf = *same;
        named.target = TargetOfTaken(*same);
        named.nameOnDestination = false;
        return named;
    }
    named.sameNameAs = owner->second;
    return Numbered(index, key, std::move(named));
}

// The first numbered name free or holding this very file: an earlier run of this same copy
// named it so. Each number is tried once per name, so many namesakes stay quick.
TargetName TargetNames::Numbered(size_t index, const QByteArray& key, TargetName named) {
    const FoundFile& file = files_[index];
    const QByteArray own = named.target.name;
    Numbering& numbering = numbering_[key];
    const auto numberedAs = [&](int number) {
        named.target.name = NumberedFileName(own, number);
        return KeyOf(named.target.folder, named.target.name);
    };
    if (const auto sized = numbering.onDestination.find(file.bytes); sized != numbering.onDestination.end()) {
        for (const int number : sized->second) {
            const QByteArray numberedKey = numberedAs(number);
            if (owners_.contains(numberedKey)) continue;
            if (!questions_.same(JoinPath(named.target.folder, named.target.name), file.path)) continue;
            named.kind = TargetName::Kind::Present;
            return Take(index, key, numberedKey, std::move(named));
        }
    }
    for (;; ++numbering.next) {
        const QByteArray numberedKey = numberedAs(numbering.next);
        if (owners_.contains(numberedKey)) continue;
        const QByteArray path = JoinPath(named.target.folder, named.target.name);
        if (questions_.exists(path)) {
            if (!questions_.same(path, file.path)) {
                numbering.onDestination[questions_.sizeOf(path)].push_back(numbering.next);
                continue;
            }
            named.kind = TargetName::Kind::Present;
        }
        ++numbering.next;
        return Take(index, key, numberedKey, std::move(named));
    }
}

TargetName TargetNames::Take(size_t index, const QByteArray& key, const QByteArray& numberedKey, TargetName named) {
    owners_.emplace(numberedKey, index);
    Family& family = FamilyOf(key);
    if (owners_.at(key) != index) family.bySize[files_[index].bytes].push_back(index);
    numberedNames_.emplace(index, named.target.name);
    return named;
}
