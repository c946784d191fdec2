/*
 * Lists a folder once into a set of lowercased names, so later checks cost a set lookup instead of
 * a search of the folder. A failed or interrupted listing makes every name count as possibly
 * present.
 */
#include "fs/foldernames.h"

#include <dirent.h>
#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "fs/fd.h"

namespace {

QByteArray Folded(const char* name) {
    QByteArray folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return folded;
}

}  // namespace

bool ForEachName(int folder, const std::function<void(const char* name)>& each) {
    std::expected<Fd, int> listing = OpenAt(folder, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK);
    DIR* dir = listing ? fdopendir(listing->get()) : nullptr;
    if (!dir) return false;
    // From here the DIR owns the descriptor, so the Fd gives it up rather than closing it a second
    // time.
    listing->release();  // closedir closes it
    for (;;) {
        // readdir returns null both at the end and on error, and only errno tells them apart, so
        // it is cleared before each call.
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) break;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) each(entry->d_name);
    }
    const bool whole = errno == 0;  // a listing cut short by an error is no listing
    closedir(dir);
    return whole;
}

FolderNames FolderNames::Of(int folder) {
    FolderNames names;
    names.listed_ = ForEachName(folder, [&](const char* name) { names.folded_.insert(Folded(name)); });
    return names;
}

bool FolderNames::MayHold(const QByteArray& name) const {
    return !listed_ || folded_.contains(Folded(name.constData()));
}

void FolderNames::Add(const QByteArray& name) { folded_.insert(Folded(name.constData())); }
