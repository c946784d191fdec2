#pragma once
#include <sys/types.h>
#include <QByteArray>
#include <QList>

#include <expected>
#include <optional>

#include "text/numberedname.h"

// The category folders: the sub-folders of the program folder, each named by its native name
// bytes so that a name that is not valid UTF-8 still leads to the right folder.

// What a category folder is now.
enum class CategoryState {
    Ready,         // there to be searched and copied into
    Elsewhere,     // an added folder whose path now leads to another file system, or nowhere
    NotAnswering,  // its file system did not answer in time
};

struct Category {
    QByteArray name;    // its entry in the program folder
    QByteArray folder;  // where it is: below the program folder, or where an added folder leads
    bool added = false;
    CategoryState state = CategoryState::Ready;
    dev_t device = 0;  // of an added folder that answered
    ino_t inode = 0;
};

// Every category folder, hidden ones included, in natural order. A symbolic link to a folder
// counts as a folder, and one that leads to a folder no more is listed while Tarn remembers
// taking it in. What the links lead to is looked at off the calling thread, waited for at most
// timeoutMs; one that does not answer is listed as not answering and not waited for again.
// An unreadable program folder lists nothing.
QList<Category> LookAtCategories(int timeoutMs);

// Where the category folder of that name is. nullopt for a name that is not one entry of the
// program folder ("", ".", "..", or holding "/" or NUL), which would lead elsewhere.
std::optional<QByteArray> CategoryFolderPath(const QByteArray& name);

// Where the category folder of that name is: below the program folder, or for an added folder
// where its link leads, so that what is found and copied there is named by the folder's own path.
// Reads the program folder only. nullopt as for CategoryFolderPath.
std::optional<QByteArray> WhereCategoryIs(const QByteArray& name);

// Why a new category folder was not made.
enum class CategoryRefusal {
    Blank,       // nothing but white space
    DotName,     // "." or ".."
    HoldsSlash,  // "/" or NUL, which no entry name can hold
    TooLong,     // more bytes than a file system takes for one name
    Exists,      // something of that name is there already
    NotMade,     // the file system refused; error says why
};

struct CategoryFailure {
    CategoryRefusal kind = CategoryRefusal::NotMade;
    int error = 0;  // errno of the refusal when kind is NotMade, else 0
};

// The longest name, in bytes, that the file systems Tarn meets take for one entry.
inline constexpr int kMaxCategoryNameBytes = int(kEntryNameMaxBytes);

// Makes a new, empty category folder of that name; or why not.
std::expected<void, CategoryFailure> MakeCategoryFolder(const QByteArray& name);
