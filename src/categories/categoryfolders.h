#pragma once
#include <QByteArray>
#include <QList>
#include <optional>

// The category folders: the sub-folders of the program folder, each named by its native name
// bytes so that a name that is not valid UTF-8 still leads to the right folder.

// Every category folder, hidden ones included, in natural order. A symbolic link to a folder
// counts as a folder; an unreadable program folder lists nothing.
QList<QByteArray> ListCategoryFolders();

// Where the category folder of that name is. nullopt for a name that is not one entry of the
// program folder ("", ".", "..", or holding "/" or NUL), which would lead elsewhere.
std::optional<QByteArray> CategoryFolderPath(const QByteArray& name);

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
inline constexpr int kMaxCategoryNameBytes = 255;

// Makes a new, empty category folder of that name; nullopt when it was made.
std::optional<CategoryFailure> MakeCategoryFolder(const QByteArray& name);
