#pragma once
#include <QByteArray>
#include <QHashFunctions>

#include <functional>
#include <map>
#include <unordered_map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "copy/destination.h"
#include "search/foundfile.h"

// Which name each file of a copy gets at one destination. Every file lands flat in one folder
// per extension, so files of one name from different folders meet there: the first takes the
// name, a later one with the same bytes is written once, a later one with other bytes is
// numbered ("01 前奏 (2).mp3"). Names compare as the destination's file system compares them.

// What the copy learns by comparing its sources. Shared by the writers of every destination,
// so a pair of sources is read once however many sticks are written.
class SourceComparisons {
  public:
    bool Same(const std::vector<FoundFile>& files, size_t first, size_t second);

  private:
    std::mutex mutex_;
    std::map<std::pair<size_t, size_t>, bool> known_;
};

// What the naming asks of the destination; the writer answers from the disk.
struct DestinationQuestions {
    std::function<bool(const QByteArray& path)> exists;  // anything of that name, a link included
    std::function<bool(const QByteArray& path, const QByteArray& source)> holds;  // the file there has these bytes
};
DestinationQuestions QuestionsOnDisk();

struct TargetName {
    enum class Kind {
        Write,      // write it there; its name may still turn out to be on the destination
        Present,    // a numbered name on the destination already holds its bytes
        Duplicate,  // another file of this copy with its name and bytes took the name
    };
    Kind kind = Kind::Write;
    TargetPath target;                 // for a duplicate, where the file it duplicates goes
    bool refusedCharacter = false;     // its own name holds characters the file system refuses
    std::optional<size_t> sameNameAs;  // numbered because this file of the copy took its name
    size_t duplicateOf = 0;            // Duplicate: the file whose outcome it shares
};

class TargetNames {
  public:
    TargetNames(const std::vector<FoundFile>& files, const Destination& destination, DestinationQuestions questions,
                SourceComparisons& comparisons);

    // The files are named in the plan's order; one that cannot be attempted (too large for
    // the file system, say) is not named and takes no name.
    TargetName Name(size_t index);

  private:
    QByteArray KeyOf(const QByteArray& folder, const QByteArray& name) const;
    TargetPath TargetOfTaken(size_t index) const;

    const std::vector<FoundFile>& files_;
    const Destination& destination_;
    DestinationQuestions questions_;
    SourceComparisons& comparisons_;
    std::unordered_map<QByteArray, size_t> owners_;  // each name this copy took, to the file that took it
    // Kept only where names clash: a name, to the files numbered after it, and their names.
    std::map<QByteArray, std::vector<size_t>> numbered_;
    std::map<size_t, QByteArray> numberedNames_;
};

// "stem (n).ext", its stem cut short where the name would pass 255 bytes.
QByteArray NumberedName(const QByteArray& name, int number);
