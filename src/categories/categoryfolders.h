#pragma once
#include <QByteArray>
#include <QList>

// The sub-folders of the program folder, hidden ones included, as native name bytes in natural
// order, so a name that is not valid UTF-8 still leads to the right folder.
// A symbolic link to a folder counts as a folder; an unreadable program folder lists nothing.
QList<QByteArray> ListCategoryFolders();
