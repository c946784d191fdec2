#pragma once
#include <QByteArray>
#include <optional>
#include <variant>

// Folders already on the disk taken in as categories without copying anything: each is a
// symbolic link in the program folder, named after the folder, that the search follows as a
// root and the copy writes through. Taking one out removes the link and never what it leads to.

enum class AddRefusal {
    NotAFolder,     // nothing there, or not a folder (error says why it could not be read)
    NoName,         // "/" has no name of its own to list it under
    ProgramFolder,  // the program folder itself, which holds the categories
    AlreadyListed,  // that folder is a category already; listedAs names it
    NotMade,        // the file system refused the link; error says why
};

struct AddFailure {
    AddRefusal kind = AddRefusal::NotMade;
    int error = 0;        // errno when kind is NotAFolder or NotMade, else 0
    QByteArray listedAs;  // AlreadyListed: the category that is that folder
};

// The name the folder is listed under: its own, or with " (2)", " (3)" ... when that is taken.
struct AddedFolder {
    QByteArray name;
};

// Takes in the folder at that absolute path as a category.
std::variant<AddedFolder, AddFailure> AddExistingFolder(const QByteArray& folder);

// Whether the category of that name is a folder taken in this way (a link to a folder).
bool IsAddedFolder(const QByteArray& name);

// Where the added folder of that name leads; empty when it is not one.
QByteArray AddedFolderTarget(const QByteArray& name);

enum class RemoveRefusal {
    NotAnAddedFolder,  // a folder of the program folder's own, or gone: nothing is removed
    NotRemoved,        // the file system refused; error says why
};

struct RemoveFailure {
    RemoveRefusal kind = RemoveRefusal::NotRemoved;
    int error = 0;
};

// Removes the link of an added folder; the folder it leads to and all it holds stay.
std::optional<RemoveFailure> RemoveAddedFolder(const QByteArray& name);
