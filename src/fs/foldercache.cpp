/*
 * Hands out descriptors of folders below the root from a small list. A use counter picks the least
 * recently used folder to close once the list is full. Errors other than running out of
 * descriptors are remembered per name.
 */
#include "fs/foldercache.h"

#include <algorithm>
#include <cerrno>

FolderCache::FolderCache(std::shared_ptr<const CopyRoot> root, size_t capacity)
    : root_(std::move(root)), capacity_(std::max<size_t>(1, capacity)) {}

std::expected<int, int> FolderCache::Get(const QByteArray& name) {
    for (Open& folder : open_) {
        if (folder.name != name) continue;
        folder.used = ++clock_;
        return folder.fd.get();
    }
    if (const auto failed = failed_.find(name); failed != failed_.end()) return std::unexpected(failed->second);
    std::expected<Fd, int> opened = root_->OpenBelow(name, true);
    if (!opened) {
        // Out of descriptors says nothing about the folder: asked again next time.
        if (opened.error() != EMFILE && opened.error() != ENFILE) failed_[name] = opened.error();
        return std::unexpected(opened.error());
    }
    // Capacity is at least 1, so there is always an entry to evict. For example, with capacity 2
    // and entries used at clocks 3 and 5, the one at 3 is closed.
    if (open_.size() >= capacity_)
        open_.erase(
            std::min_element(open_.begin(), open_.end(), [](const Open& a, const Open& b) { return a.used < b.used; }));
    open_.push_back({name, std::move(*opened), ++clock_});
    return open_.back().fd.get();
}

void FolderCache::Close(const QByteArray& name) {
    std::erase_if(open_, [&](const Open& folder) { return folder.name == name; });
}
