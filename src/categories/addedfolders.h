#pragma once
#include <QByteArray>
#include <expected>

#include "categories/folderlook.h"

// Folders already on the disk taken in as categories without copying anything: each is a
// symbolic link in the program folder, named after the folder, that the search follows as a
// root and the copy writes through. Taking one out removes the link and never what it leads to.

enum class AddRefusal {
    NotAFolder,      // nothing there, or not a folder (error says why it could not be read)
    NoName,          // "/" has no name of its own to list it under
    ProgramFolder,   // the program folder itself, which holds the categories
    AlreadyListed,   // that folder is a category already; listedAs names it
    NotMade,         // the file system refused the link; error says why
    NotAnswering,    // its file system did not answer in time
    InsideProgram,   // it lies inside the program folder, whose sub-folders are categories already
    HoldsProgram,    // it holds the program folder and with it every category
    InsideCategory,  // it lies inside the category listedAs, whose search finds its files already
    HoldsCategory,   // it holds the category listedAs, whose files its search would find again
};

struct AddFailure {
    AddRefusal kind = AddRefusal::NotMade;
    int error = 0;        // errno when kind is NotAFolder or NotMade, else 0
    QByteArray listedAs;  // AlreadyListed, InsideCategory, HoldsCategory: the category meant
};

// The name the folder is listed under: its own, or with " (2)", " (3)" ... when that is taken.
struct AddedFolder {
    QByteArray name;
};

// Takes in the folder at that absolute path as a category, and remembers the file system it is
// on. The folder and the categories are looked at off the calling thread, each waited for at
// most timeoutMs, so a file system that does not answer holds no one.
std::expected<AddedFolder, AddFailure> AddExistingFolder(const QByteArray& folder,
                                                         int timeoutMs = kFolderLookTimeoutMs);

// Whether the category of that name is a folder taken in this way (a link in the program
// folder). Looks at the program folder only.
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
std::expected<void, RemoveFailure> RemoveAddedFolder(const QByteArray& name);
