#include "search/treewalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "fs/openfolder.h"
#include "fs/samefile.h"
#include "search/entryname.h"
#include "text/naturalorder.h"

namespace {
constexpr size_t kBufferBytes = 64 * 1024;
// Folders whose sub-folders are opened relative to a handle on them; past this many at once,
// sub-folders are opened by their full path, so a wide and deep tree cannot use up descriptors.
constexpr int kMaxPlaces = 256;
// How often waiting threads look at the stop flag, which is set without waking them.
constexpr std::chrono::milliseconds kStopCheck{20};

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

// The folders above a folder, to stop a walk that meets one of its own ancestors (a bind
// mount of a parent below itself).
struct Lineage {
    dev_t device;
    ino_t inode;
    std::shared_ptr<const Lineage> up;
};

bool InLineage(const Lineage* line, const struct stat& st) {
    for (; line; line = line->up.get())
        if (SameFile(st, line->device, line->inode)) return true;
    return false;
}

// A handle on a folder that its sub-folders are opened relative to (O_PATH: it cannot be
// read, so it is no second open enumeration). Closed when the last sub-folder has opened.
struct Place {
    Place(int handle, std::atomic<int>& places) : fd(handle), count(places) {}
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place() {
        close(fd);
        --count;
    }
    int fd;
    std::atomic<int>& count;
};

struct Node {
    QByteArray path;
    size_t nameAt = 0;  // where the folder's own name starts in path
    bool root = false;
    std::shared_ptr<const Lineage> parentLine;
    std::shared_ptr<Place> place;
    bool taken = false;  // by a reader
    // Filled by the thread that reads the folder.
    bool read = false;
    int error = 0;
    std::vector<FoundFile> files;
    std::vector<std::unique_ptr<Node>> children;
    // Kept by the thread that hands files up.
    bool handedUp = false;
    size_t nextChild = 0;
};

struct Entry {
    size_t at, length;
    qint64 bytes;
    dev_t device = 0;
    ino_t inode = 0;
};

class Walker {
  public:
    Walker(const ExtMatcher& matcher, size_t maxAhead, const std::atomic<bool>& stop)
        : matcher_(matcher), maxAhead_(maxAhead), stop_(stop) {}
    void Run(const QByteArray& root, int threads, const TreeWalk::Sink& sink, const TreeWalk::Unread& unread);

  private:
    struct Reader {
        std::vector<char> buffer = std::vector<char>(kBufferBytes);
        std::string names;
        std::vector<Entry> files, folders;
        NaturalOrder natural;
    };

    void Work();
    void Read(Node& node, Reader& reader);
    std::expected<Fd, int> Open(Node& node) const;
    int ReadEntries(int fd, Reader& reader);
    void Consider(int fd, unsigned char type, std::string_view name, Reader& reader);
    void Arrange(int fd, Node& node, const struct stat& st, Reader& reader);
    std::vector<uint32_t> Ordered(const std::vector<Entry>& entries, Reader& reader) const;
    bool HandUp(std::vector<FoundFile>& out, const TreeWalk::Unread& unread);
    Node* NextToRead();

    const ExtMatcher& matcher_;
    const size_t maxAhead_;
    const std::atomic<bool>& stop_;
    std::mutex mutex_;
    std::condition_variable workReady_;  // folders to read, or the end
    std::condition_variable handReady_;  // the next folder in order has been read, or the end
    std::vector<Node*> pending_;         // folders to read, the next on top
    int busy_ = 0;                       // folders being read now
    size_t ahead_ = 0;                   // files read and not yet handed up
    std::unique_ptr<Node> root_;
    std::vector<Node*> cursor_;  // the path from the root to the next folder to hand up
    std::atomic<int> places_{0};
};

void Walker::Run(const QByteArray& root, int threads, const TreeWalk::Sink& sink, const TreeWalk::Unread& unread) {
    root_ = std::make_unique<Node>();
    root_->path = root;
    root_->root = true;
    pending_.push_back(root_.get());
    cursor_.push_back(root_.get());
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) workers.emplace_back([this] { Work(); });
    std::vector<FoundFile> out;
    for (bool more = true; more;) {
        more = HandUp(out, unread);
        if (!out.empty()) sink(std::move(out));
        out.clear();
    }
    for (std::thread& worker : workers) worker.join();
}

// Waits for the next folder in order to be read and hands up what is ready; false at the end.
bool Walker::HandUp(std::vector<FoundFile>& out, const TreeWalk::Unread& unread) {
    std::unique_lock lock(mutex_);
    handReady_.wait_for(lock, kStopCheck, [&] { return stop_ || cursor_.empty() || cursor_.back()->read; });
    const bool readersHeld = ahead_ >= maxAhead_;
    while (!stop_ && !cursor_.empty() && cursor_.back()->read) {
        Node* node = cursor_.back();
        if (!node->handedUp) {
            node->handedUp = true;
            ahead_ -= node->files.size();
            if (node->error) unread({node->path, node->error});
            if (out.empty())
                out = std::move(node->files);
            else
                std::move(node->files.begin(), node->files.end(), std::back_inserter(out));
            node->files = {};
        }
        if (node->nextChild < node->children.size()) {
            cursor_.push_back(node->children[node->nextChild++].get());
            continue;
        }
        cursor_.pop_back();  // its whole subtree is handed up: free it
        if (!cursor_.empty()) cursor_.back()->children[cursor_.back()->nextChild - 1].reset();
    }
    const bool more = !stop_ && !cursor_.empty();
    if (!more) pending_.clear();
    // Readers held back may go on now, or read the folder the hand-up waits for next.
    if (!more || readersHeld) workReady_.notify_all();
    return more;
}

// The next folder to read, or nullptr when the readers are to wait. The folder the hand-up
// waits for comes first: left beneath the sub-folders of folders read meanwhile, it would be
// read only after all of them. Past maxAhead_ files unhanded, it is the only one.
Node* Walker::NextToRead() {
    if (pending_.empty()) return nullptr;
    Node* wanted = cursor_.empty() ? nullptr : cursor_.back();
    if (wanted && !wanted->taken) {
        // Not taken, so among the pending folders (its parent has been read), mostly on top.
        const auto at = std::find(pending_.rbegin(), pending_.rend(), wanted);
        if (at != pending_.rend()) {
            pending_.erase(std::next(at).base());
            wanted->taken = true;
            return wanted;
        }
    }
    if (ahead_ >= maxAhead_) return nullptr;
    Node* node = pending_.back();
    pending_.pop_back();
    node->taken = true;
    return node;
}

void Walker::Work() {
    Reader reader;
    std::unique_lock lock(mutex_);
    for (;;) {
        Node* node = nullptr;
        const bool ready = workReady_.wait_for(lock, kStopCheck, [&] {
            return stop_ || (pending_.empty() && busy_ == 0) || (node = NextToRead()) != nullptr;
        });
        if (!ready) continue;
        if (!node) return;  // stopped, or all read
        ++busy_;
        lock.unlock();
        Read(*node, reader);
        lock.lock();
        --busy_;
        ahead_ += node->files.size();
        node->read = true;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending_.push_back(it->get());
        // Wakes only whoever has something to do: on this machine a needless wake-up costs as
        // much as reading a small folder. This thread takes the first sub-folder itself.
        if (node->children.size() > 1) workReady_.notify_all();
        if (pending_.empty() && busy_ == 0) {
            workReady_.notify_all();
            handReady_.notify_one();
        } else if (!cursor_.empty() && cursor_.back() == node) {
            handReady_.notify_one();
        }
    }
}

// Only the root may be a symbolic link; links met inside are never entered.
std::expected<Fd, int> Walker::Open(Node& node) const {
    if (node.root) return OpenFolder(node.path, LastLink::Follow);
    const std::shared_ptr<Place> place = std::move(node.place);
    if (!place) return OpenFolder(node.path, LastLink::Refuse);
    return OpenAt(place->fd, node.path.constData() + node.nameAt, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
}

void Walker::Read(Node& node, Reader& reader) {
    const std::expected<Fd, int> opened = Open(node);
    if (!opened) {
        node.error = opened.error();
        return;
    }
    const int fd = opened->get();
    struct stat st;
    if (fstat(fd, &st) != 0) {
        node.error = errno;
        return;
    }
    if (!InLineage(node.parentLine.get(), st)) {
        reader.names.clear();
        reader.files.clear();
        reader.folders.clear();
        if (const int error = ReadEntries(fd, reader)) node.error = error;
        Arrange(fd, node, st, reader);
    }
}

// Keeps what was read when a folder stops reading halfway; 0, or the errno it stopped with.
int Walker::ReadEntries(int fd, Reader& reader) {
    for (;;) {
        if (stop_) return 0;
        const ssize_t got = getdents64(fd, reader.buffer.data(), reader.buffer.size());
        if (got == 0) return 0;
        if (got < 0) return errno;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(reader.buffer.data() + at);
            at += entry->d_reclen;
            const size_t field = entry->d_reclen - offsetof(dirent64, d_name);
            Consider(fd, entry->d_type, NormaliseEntryName({entry->d_name, field}), reader);
        }
    }
}

// name is NUL-terminated: it ends where the entry's name field has its first NUL.
void Walker::Consider(int fd, unsigned char type, std::string_view name, Reader& reader) {
    if (name.empty() || name.front() == '.' || type == DT_LNK) return;
    struct stat st;
    bool stated = false;
    if (type == DT_UNKNOWN) {
        if (fstatat(fd, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
        type = IFTODT(st.st_mode);
        stated = true;
    }
    if (type == DT_DIR) {
        if (IsWindowsOwnFolder(name)) return;
        reader.folders.push_back({reader.names.size(), name.size(), 0});
        reader.names.append(name);
        return;
    }
    if (type != DT_REG || name.find('.') == std::string_view::npos) return;
    if (!matcher_.Matches(name.data(), name.size())) return;
    // Only matches are measured. Never through a link: an entry swapped for one since it was
    // listed is passed over.
    if (!stated && fstatat(fd, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    // Pipes, devices and sockets are not media files and would hang or fail a copy.
    if (!S_ISREG(st.st_mode)) return;
    reader.files.push_back({reader.names.size(), name.size(), qint64(st.st_size), st.st_dev, st.st_ino});
    reader.names.append(name);
}

std::vector<uint32_t> Walker::Ordered(const std::vector<Entry>& entries, Reader& reader) const {
    std::vector<std::string_view> names;
    names.reserve(entries.size());
    for (const Entry& e : entries) names.emplace_back(reader.names.data() + e.at, e.length);
    return reader.natural.Order(names);
}

// The folder's files and sub-folders in natural order, as found files and folders to read.
void Walker::Arrange(int fd, Node& node, const struct stat& st, Reader& reader) {
    node.files.reserve(reader.files.size());
    for (uint32_t i : Ordered(reader.files, reader)) {
        const Entry& e = reader.files[i];
        node.files.push_back(
            {JoinExact(node.path, {reader.names.data() + e.at, e.length}), e.bytes, e.device, e.inode});
    }
    if (reader.folders.empty() || stop_) return;
    auto line = std::make_shared<const Lineage>(Lineage{st.st_dev, st.st_ino, node.parentLine});
    std::shared_ptr<Place> place;
    if (++places_ <= kMaxPlaces) {
        const int handle = openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (handle >= 0) place = std::make_shared<Place>(handle, places_);
    }
    if (!place) --places_;
    node.children.reserve(reader.folders.size());
    for (uint32_t i : Ordered(reader.folders, reader)) {
        const Entry& e = reader.folders[i];
        auto child = std::make_unique<Node>();
        child->path = JoinExact(node.path, {reader.names.data() + e.at, e.length});
        child->nameAt = size_t(child->path.size()) - e.length;
        child->parentLine = line;
        child->place = place;
        node.children.push_back(std::move(child));
    }
}
}  // namespace

TreeWalk::TreeWalk(const ExtMatcher& matcher, int threads, size_t maxAhead)
    : matcher_(matcher), threads_(std::max(1, threads)), maxAhead_(std::max<size_t>(1, maxAhead)) {}

void TreeWalk::Walk(const QByteArray& root, const Sink& sink, const Unread& unread, const std::atomic<bool>& stop) {
    Walker(matcher_, maxAhead_, stop).Run(root, threads_, sink, unread);
}

int TreeWalk::DefaultThreads() { return int(std::clamp(std::thread::hardware_concurrency(), 2u, 8u)); }
