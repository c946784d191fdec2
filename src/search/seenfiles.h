#pragma once
#include <sys/types.h>

#include <cstddef>
#include <unordered_map>
#include <vector>

// The files a search has listed, by device and inode, so that each is listed once however
// many roots or names lead to it. An open table of inode numbers for each device (8 to 16 bytes
// a file) keeps the search's peak memory low on a million files, where a set of nodes took a
// few times that.
class SeenFiles {
  public:
    // Whether the file is new, and then it is recorded. A file of unknown inode (0) is always new.
    bool Insert(dev_t device, ino_t inode);

  private:
    struct Inodes {
        std::vector<ino_t> cells;  // 0 marks a free cell
        size_t count = 0;
    };
    static bool InsertInto(Inodes& table, ino_t inode);
    static void Grow(Inodes& table);

    std::unordered_map<dev_t, Inodes> devices_;  // few: one for each file system searched
};
