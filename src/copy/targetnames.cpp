#include "copy/targetnames.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>

#include "fs/filecopy.h"
#include "fs/samebytes.h"
#include "text/paths.h"

namespace {

constexpr qsizetype kNameMax = 255;

// The stem and the extension with its dot; a leading dot starts a hidden name, not an extension.
std::pair<QByteArray, QByteArray> SplitExtension(const QByteArray& name) {
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0) return {name, {}};
    return {name.left(dot), name.mid(dot)};
}

// Cut to at most `bytes`, never inside a UTF-8 character.
QByteArray CutUtf8(const QByteArray& text, qsizetype bytes) {
    if (text.size() <= bytes) return text;
    qsizetype end = std::max<qsizetype>(bytes, 0);
    while (end > 0 && (uchar(text[end]) & 0xC0) == 0x80) --end;
    return text.left(end);
}

}  // namespace

QByteArray NumberedName(const QByteArray& name, int number) {
    const auto [stem, extension] = SplitExtension(name);
    const QByteArray suffix = " (" + QByteArray::number(number) + ")" + extension;
    return CutUtf8(stem, kNameMax - suffix.size()) + suffix;
}

bool SourceComparisons::Same(const std::vector<FoundFile>& files, size_t first, size_t second) {
    if (files[first].bytes != files[second].bytes) return false;
    if (files[first].path == files[second].path) return true;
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

DestinationQuestions QuestionsOnDisk() { return {PathExists, SameBytes}; }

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

TargetName TargetNames::Name(size_t index) {
    const FoundFile& file = files_[index];
    TargetName named;
    named.target = TargetOf(destination_, file.path);
    named.refusedCharacter = named.target.name != FileNameOf(file.path);
    const QByteArray key = KeyOf(named.target.folder, named.target.name);
    const auto owner = owners_.find(key);
    if (owner == owners_.end()) {
        owners_.emplace(key, index);
        return named;
    }
    std::vector<size_t>& siblings = numbered_[key];
    std::vector<size_t> family{owner->second};
    family.insert(family.end(), siblings.begin(), siblings.end());
    for (const size_t sibling : family) {
        if (!comparisons_.Same(files_, sibling, index)) continue;
        named.kind = TargetName::Kind::Duplicate;
        named.duplicateOf = sibling;
        named.target = TargetOfTaken(sibling);
        return named;
    }
    named.sameNameAs = owner->second;
    const QByteArray own = named.target.name;
    for (int number = 2;; ++number) {
        named.target.name = NumberedName(own, number);
        const QByteArray numberedKey = KeyOf(named.target.folder, named.target.name);
        if (owners_.contains(numberedKey)) continue;
        const QByteArray path = JoinPath(named.target.folder, named.target.name);
        if (questions_.exists(path)) {
            if (!questions_.holds(path, file.path)) continue;
            // Named so by an earlier run of this same copy.
            named.kind = TargetName::Kind::Present;
        }
        owners_.emplace(numberedKey, index);
        siblings.push_back(index);
        numberedNames_.emplace(index, named.target.name);
        return named;
    }
}
