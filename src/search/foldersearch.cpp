#include "search/foldersearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "search/entryname.h"
#include "search/openfolder.h"

namespace {
constexpr size_t kBufferBytes = 64 * 1024;

// folder & "/" & name, allocated to its exact size: a long search holds a million of them.
QByteArray JoinExact(const QByteArray& folder, std::string_view name) {
    const bool slash = !folder.endsWith('/');
    QByteArray path(folder.size() + (slash ? 1 : 0) + qsizetype(name.size()), Qt::Uninitialized);
    char* out = path.data();
    std::memcpy(out, folder.constData(), size_t(folder.size()));
    out += folder.size();
    if (slash) *out++ = '/';
    std::memcpy(out, name.data(), name.size());
    return path;
}
}  // namespace

FolderSearch::FolderSearch(const QString& extFilter, Progress progress, SearchPace pace)
    : matcher_(extFilter),
      progress_(std::move(progress)),
      pace_(pace),
      nextReport_(std::chrono::steady_clock::now() + pace.firstAfter),
      buffer_(kBufferBytes) {}

void FolderSearch::SearchFolder(const QByteArray& folder) {
    // An explicit stack instead of recursion, so that a tree thousands of folders deep cannot
    // overflow the call stack. Sub-folders go on in reverse so the first is read next.
    std::vector<Pending> stack;
    stack.push_back({folder, 0, 0});
    quint64 serial = 0;
    while (!stack.empty()) {
        const Pending next = std::move(stack.back());
        stack.pop_back();
        subfolders_.clear();
        if (ReadFolder(next, ++serial)) {
            for (auto it = subfolders_.rbegin(); it != subfolders_.rend(); ++it)
                stack.push_back({std::move(*it), next.depth + 1, serial});
        }
        ReportProgress();
    }
    LeavePlace();
}

// Reads one folder's entries and closes it before any sub-folder is read, so at most one
// folder is open at a time. A folder that is also one of its own ancestors (a bind mount of
// a parent) is passed over, as is any folder that cannot be opened.
bool FolderSearch::ReadFolder(const Pending& folder, quint64 serial) {
    ancestors_.resize(std::min(folder.depth, ancestors_.size()));
    const int fd = OpenPending(folder);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return false;
    }
    const FolderId id{st.st_dev, st.st_ino};
    if (std::find(ancestors_.begin(), ancestors_.end(), id) != ancestors_.end()) {
        close(fd);
        return false;
    }
    ancestors_.push_back(id);
    ReadEntries(fd, folder.path);
    if (!subfolders_.empty()) KeepPlace(fd, serial);
    close(fd);
    return true;
}

// Only a search root may be a symbolic link; links met inside are never entered.
int FolderSearch::OpenPending(const Pending& folder) const {
    if (folder.depth == 0) return OpenFolderToRead(folder.path, true);
    if (place_ < 0 || folder.parent != placeSerial_) return OpenFolderToRead(folder.path, false);
    const char* name = folder.path.constData() + folder.path.lastIndexOf('/') + 1;
    return openat(place_, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
}

void FolderSearch::KeepPlace(int fd, quint64 serial) {
    LeavePlace();
    place_ = openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    placeSerial_ = serial;
}

void FolderSearch::LeavePlace() {
    if (place_ >= 0) close(place_);
    place_ = -1;
}

void FolderSearch::ReadEntries(int fd, const QByteArray& folder) {
    for (;;) {
        const ssize_t got = getdents64(fd, buffer_.data(), buffer_.size());
        if (got <= 0) return;  // the end, or a folder that stopped reading: keep what was read
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer_.data() + at);
            at += entry->d_reclen;
            const size_t field = entry->d_reclen - offsetof(dirent64, d_name);
            Consider(fd, folder, entry->d_type, NormaliseEntryName({entry->d_name, field}));
        }
        ReportProgress();
    }
}

// name is NUL-terminated: it ends where the entry's name field has its first NUL.
void FolderSearch::Consider(int fd, const QByteArray& folder, unsigned char type, std::string_view name) {
    if (name.empty() || name.front() == '.') return;
    struct stat st;
    bool stated = false;
    if (type == DT_UNKNOWN) {
        if (fstatat(fd, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
        type = IFTODT(st.st_mode);
        stated = true;
    }
    if (type == DT_DIR) {
        subfolders_.push_back(JoinExact(folder, name));
        return;
    }
    if (name.find('.') == std::string_view::npos) return;
    if (!matcher_.Matches(name.data(), name.size())) return;
    // Only matches are measured. A link is measured by what it points to: a link to a file is
    // listed with the file's size; links to folders and dangling links are passed over.
    if ((!stated || type == DT_LNK) && fstatat(fd, name.data(), &st, 0) != 0) return;
    // Pipes, devices and sockets are not media files and would hang or fail a copy.
    if (!S_ISREG(st.st_mode)) return;
    AddFound(folder, name, qint64(st.st_size));
}

void FolderSearch::AddFound(const QByteArray& folder, std::string_view name, qint64 bytes) {
    foundFiles_.push_back({JoinExact(folder, name), bytes});
    foundBytes_ += double(bytes);
    ++found_;
}

void FolderSearch::ReportProgress() {
    if (!progress_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < nextReport_) return;
    nextReport_ = now + pace_.every;
    progress_(found_);
}

std::vector<FoundFile> FolderSearch::TakeFound() { return std::exchange(foundFiles_, {}); }
