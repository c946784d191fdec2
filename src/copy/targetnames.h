#pragma once
#include <QByteArray>
#include <QHashFunctions>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "copy/destination.h"
#include "copy/targetfolders.h"
#include "fs/contenthash.h"
#include "search/foundfile.h"

// Which name each file of a copy gets at one destination. Every file lands flat in its group's
// folders (see TargetFolders), so files of one name from different folders meet there: the
// first takes the name, a later one with the same bytes is written once, a later one with other
// bytes is numbered ("01 前奏 (2).mp3"). A group's folders share their names, as one folder
// spread over several would. A name the destination holds already, in any of them, is the
// file's only when it holds that very file; else it is numbered too. Names compare as the
// destination's file system compares them.

// What the copy learns by comparing its sources. Shared by the writers of every destination,
// so a source is read once for its digest however many sticks are written and however many
// namesakes of its size it meets; bytes are compared only where digests agree.
class SourceComparisons {
  public:
    bool Same(const std::vector<FoundFile>& files, size_t first, size_t second);
    // nullopt when the file cannot be read: it then matches nothing.
    std::optional<Digest> DigestOf(const std::vector<FoundFile>& files, size_t index);

  private:
    std::mutex mutex_;
    std::map<std::pair<size_t, size_t>, bool> known_;
    std::unordered_map<size_t, std::optional<Digest>> digests_;
};

// What the naming asks of the destination; the writer answers from the disk.
struct DestinationQuestions {
    std::function<bool(const QByteArray& path)> exists;  // anything of that name, a link included
    // The file there is the source as copied before (see IsCopyOf).
    std::function<bool(const QByteArray& path, const QByteArray& source)> same;
    std::function<qint64(const QByteArray& path)> sizeOf;  // -1 unless a regular file
    std::function<int(const QByteArray& path)> filesIn;    // -1 unless a folder (see FilesInFolder)
};
DestinationQuestions QuestionsOnDisk(FileSystemKind kind);

struct TargetName {
    enum class Kind {
        Write,      // write it there; its name may still turn out to be on the destination
        Present,    // the destination holds the file already, under its own name or a numbered one
        Duplicate,  // another file of this copy with its name and bytes took the name
    };
    Kind kind = Kind::Write;
    TargetPath target;                 // for a duplicate, where the file it duplicates goes
    bool refusedCharacter = false;     // its own name holds characters the file system refuses
    std::optional<size_t> sameNameAs;  // numbered because this file of the copy took its name
    bool nameOnDestination = false;    // numbered because another file had its name on the destination
    size_t duplicateOf = 0;            // Duplicate: the file whose outcome it shares
    int folder = 1;                    // which of its group's folders the target is, in turn
};

class TargetNames {
  public:
    // files: the plan's files as they are written (an MP3 in place of a song converted); the
    // plan says how they are laid out.
    TargetNames(const CopyPlan& plan, const std::vector<FoundFile>& files, const Destination& destination,
                DestinationQuestions questions, SourceComparisons& comparisons);

    // The files are named in the plan's order; one that cannot be attempted (too large for
    // the file system, say) is not named and takes no name.
    TargetName Name(size_t index);
    // Where the file would go, under its own name, were it named now.
    TargetPath Tentative(size_t index);
    // The folders of the file's group the files named so far fill; see TargetFolders.
    TargetFolders& Folders() { return folders_; }

  private:
    // The files of the copy under one name (the name's owner and those numbered after it), by
    // size: a file is digested only once a namesake of its size comes.
    struct Family {
        bool seeded = false;
        std::unordered_map<qint64, std::vector<size_t>> bySize;
    };

    QByteArray KeyOf(const QByteArray& group, const QByteArray& name) const;
    TargetName NameOnce(size_t index);
    TargetPath TargetOfTaken(size_t index) const;
    // The first of the group's folders that held that name before the copy, if any.
    std::optional<int> HeldIn(const QByteArray& group, const QByteArray& name);
    // The numbered names of one name: the first not tried yet, and those tried that the
    // destination held with other files, by size, with the folder that held them (an earlier
    // run's files among them).
    struct Numbering {
        int next = 2;
        std::unordered_map<qint64, std::vector<std::pair<int, int>>> onDestination;
    };

    Family& FamilyOf(const QByteArray& key);
    std::optional<size_t> SameIn(const QByteArray& key, size_t index);
    TargetName Numbered(size_t index, const QByteArray& key, TargetName named);
    TargetName Take(size_t index, const QByteArray& key, const QByteArray& numberedKey, TargetName named);

    const std::vector<FoundFile>& files_;
    const Destination& destination_;
    DestinationQuestions questions_;
    SourceComparisons& comparisons_;
    TargetFolders folders_;
    std::vector<int> numbers_;                       // each named file's folder of its group; 0 when not named
    std::unordered_map<QByteArray, size_t> owners_;  // each name this copy took, to the file that took it
    // Kept only where names clash.
    std::unordered_map<QByteArray, Family> families_;
    std::unordered_map<QByteArray, Numbering> numbering_;
    std::unordered_map<QByteArray, int> heldBefore_;  // names the destination held before the copy, and where
    std::map<size_t, QByteArray> numberedNames_;
};

// A file's name numbered before its extension: "stem (n).ext" (see NumberedName).
QByteArray NumberedFileName(const QByteArray& name, int number);
