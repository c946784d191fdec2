#pragma once

class CheckRowModel;

// Fills list with the sub-folders of the program folder, hidden ones included, in the order
// the folder lists them. A row's text is the name for display; its native bytes are the name
// itself, so a name that is not valid UTF-8 still leads to the right folder.
// A symbolic link to a folder counts as a folder; an unreadable program folder lists nothing.
void ListCategoryFolders(CheckRowModel& list);
