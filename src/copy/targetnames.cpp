#include "copy/targetnames.h"

#include <sys/stat.h>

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
    return {PathExists, same, sizeOf, FilesInFolder};
}

TargetNames::TargetNames(const CopyPlan& plan, const std::vector<FoundFile>& files, const Destination& destination,
                         DestinationQuestions questions, SourceComparisons& comparisons)
    : files_(files),
      destination_(destination),
      questions_(std::move(questions)),
      comparisons_(comparisons),
      folders_(plan, files, destination, questions_.filesIn),
      numbers_(files.size()) {}

// Names meet within a group, whichever of its folders they land in.
QByteArray TargetNames::KeyOf(const QByteArray& group, const QByteArray& name) const {
    return NameKey(destination_.kind, JoinPath(group, name));
}

TargetPath TargetNames::TargetOfTaken(size_t index) const {
    const QByteArray& group = folders_.GroupOf(index);
    const auto numbered = numberedNames_.find(index);
    const QByteArray name =
        numbered != numberedNames_.end() ? numbered->second : NameOn(destination_.kind, FileNameOf(files_[index].path));
    return folders_.At(group, numbers_[index], name);
}

std::optional<int> TargetNames::HeldIn(const QByteArray& group, const QByteArray& name) {
    const int held = folders_.HeldBefore(group);
    for (int number = 1; number <= held; ++number) {
        const TargetPath there = folders_.At(group, number, name);
        if (questions_.exists(JoinPath(there.folder, there.name))) return number;
    }
    return std::nullopt;
}

TargetPath TargetNames::Tentative(size_t index) {
    const QByteArray& group = folders_.GroupOf(index);
    return folders_.At(group, folders_.Filling(group), NameOn(destination_.kind, FileNameOf(files_[index].path)));
}

// A file written fills its folder; one there already or written once for another does not.
TargetName TargetNames::Name(size_t index) {
    TargetName named = NameOnce(index);
    if (named.kind != TargetName::Kind::Duplicate) numbers_[index] = named.folder;
    if (named.kind == TargetName::Kind::Write) folders_.Took(folders_.GroupOf(index));
    return named;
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

TargetName TargetNames::NameOnce(size_t index) {
    const FoundFile& file = files_[index];
    const QByteArray& group = folders_.GroupOf(index);
    TargetName named;
    named.folder = folders_.Filling(group);
    named.target = folders_.At(group, named.folder, NameOn(destination_.kind, FileNameOf(file.path)));
    named.refusedCharacter = named.target.name != FileNameOf(file.path);
    const QByteArray key = KeyOf(group, named.target.name);
    const auto owner = owners_.find(key);
    const bool first = owner == owners_.end();
    if (first) {
        owners_.emplace(key, index);
        const std::optional<int> held = HeldIn(group, named.target.name);
        if (!held) return named;
        heldBefore_.emplace(key, *held);
    }
    // What the destination held is left as it is: the file itself is there already, or this
    // one takes the next free number. Anything but a file there (a link, a folder) counts as
    // the file, as it always has: nothing is written through it or beside it.
    if (const auto held = heldBefore_.find(key); held != heldBefore_.end()) {
        const TargetPath there = folders_.At(group, held->second, named.target.name);
        const QByteArray path = JoinPath(there.folder, there.name);
        if (questions_.sizeOf(path) < 0 || questions_.same(path, file.path)) {
            named.kind = TargetName::Kind::Present;
            named.target = there;
            named.folder = held->second;
            return named;
        }
        named.nameOnDestination = true;
    }
    if (first) return Numbered(index, key, std::move(named));
    if (const std::optional<size_t> same = SameIn(key, index)) {
        named.kind = TargetName::Kind::Duplicate;
        named.duplicateOf = *same;
        named.target = TargetOfTaken(*same);
        named.folder = numbers_[*same];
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
    const QByteArray& group = folders_.GroupOf(index);
    const QByteArray own = named.target.name;
    Numbering& numbering = numbering_[key];
    const auto numberedAs = [&](int number) {
        named.target.name = NumberedFileName(own, number);
        return KeyOf(group, named.target.name);
    };
    // Held at that number in that folder: the file itself now goes there.
    const auto presentIn = [&](int folder) {
        named.kind = TargetName::Kind::Present;
        named.target = folders_.At(group, folder, named.target.name);
        named.folder = folder;
    };
    if (const auto sized = numbering.onDestination.find(file.bytes); sized != numbering.onDestination.end()) {
        for (const auto& [number, folder] : sized->second) {
            const QByteArray numberedKey = numberedAs(number);
            if (owners_.contains(numberedKey)) continue;
            const TargetPath there = folders_.At(group, folder, named.target.name);
            if (!questions_.same(JoinPath(there.folder, there.name), file.path)) continue;
            presentIn(folder);
            return Take(index, key, numberedKey, std::move(named));
        }
    }
    for (;; ++numbering.next) {
        const QByteArray numberedKey = numberedAs(numbering.next);
        if (owners_.contains(numberedKey)) continue;
        if (const std::optional<int> held = HeldIn(group, named.target.name)) {
            const TargetPath there = folders_.At(group, *held, named.target.name);
            const QByteArray path = JoinPath(there.folder, there.name);
            if (!questions_.same(path, file.path)) {
                numbering.onDestination[questions_.sizeOf(path)].push_back({numbering.next, *held});
                continue;
            }
            presentIn(*held);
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
