#pragma once
#include <QByteArray>
#include <QHashFunctions>

#include <functional>
#include <unordered_set>

// Calls `each` with every name in the folder ("." and ".." left out); false when the folder
// could not be read.
bool ForEachName(int folder, const std::function<void(const char* name)>& each);

// What a folder held when it was listed, to pass over looking up each name in it: a look-up
// costs a search of the folder (on FAT and FUSE a scan of all of it), a listing one read. Names
// are kept with ASCII letters folded, as the file systems that ignore case all fold them; a
// name a file system takes for another in some other way is not caught here, but the name is
// then refused when the file takes it, which never replaces anything either.
class FolderNames {
  public:
    // A folder that cannot be read may hold anything.
    static FolderNames Of(int folder);
    // False when nothing of that name can have been in the folder when it was listed.
    bool MayHold(const QByteArray& name) const;
    // A name given in the folder since it was listed.
    void Add(const QByteArray& name);

  private:
    bool listed_ = false;
    std::unordered_set<QByteArray> folded_;
};
