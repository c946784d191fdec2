#pragma once
#include <QByteArray>
#include <QHashFunctions>

#include <functional>
#include <unordered_map>
#include <vector>

#include "copy/copyplan.h"
#include "copy/destination.h"

// The folders below a destination's root that a copy's files go into. On a drive each file
// belongs to a group: the folder named after its extension, or with album folders the one
// named after the folder it was found in. With the plan's limit of files a folder, a group's
// new files fill its folders in turn, "mp3", "mp3-2", "mp3-3"…, the files already there
// counted: a later copy goes on in the group's last folder. Without a limit a group is one
// folder. A category folder takes every file itself, never split.
class TargetFolders {
  public:
    // filesIn: how many files the folder at that path holds; -1 when no folder is there.
    // files: as they are written; an album is the folder a file of the plan was found in.
    TargetFolders(const CopyPlan& plan, const std::vector<FoundFile>& files, const Destination& destination,
                  std::function<int(const QByteArray& path)> filesIn);

    // The file's group: its first folder's name below the root; empty for a category folder.
    const QByteArray& GroupOf(size_t index) const { return groups_[index]; }
    // How many of the group's folders the destination held before the copy: its folders 1 to
    // that number were there.
    int HeldBefore(const QByteArray& group);
    // Which of the group's folders, in turn, its next new file goes into (1: the group's own).
    int Filling(const QByteArray& group);
    // One new file went into the group's filling folder.
    void Took(const QByteArray& group);
    // A name in one of the group's folders.
    TargetPath At(const QByteArray& group, int number, const QByteArray& name) const;
    // How many folders the group fills, counting those there before; 0 when it has none.
    int FolderCount(const QByteArray& group);

  private:
    struct Group {
        bool looked = false;
        int held = 0;
        int number = 1;  // of the folder being filled
        int files = 0;   // in it
    };
    Group& Look(const QByteArray& group);

    const Destination& destination_;
    int limit_;
    std::function<int(const QByteArray&)> filesIn_;
    std::vector<QByteArray> groups_;
    std::unordered_map<QByteArray, Group> looked_;
};

// How many files a folder holds, every entry but sub-folders counted; -1 when the path is no
// folder (a link to one is none).
int FilesInFolder(const QByteArray& path);
