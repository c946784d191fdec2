/*
 * Starts the FUSE server that keeps FAT slot order over a fresh backing folder, with its journal
 * always on, and reads back listing order and journal.
 */
#include "support/vfatstick.h"

#include "support/filefixtures.h"

VfatStick::VfatStick(const Options& options) {
    folder_.MakeFolder("backing");
    folder_.MakeFolder("mnt");
    QList<QByteArray> argv = {TARN_VFATSTICK, "--journal=" + folder_.Join("journal")};
    if (options.refuseRenameFlags) argv << "--no-rename-flags";
    if (options.refuseLink) argv << "--no-link";
    argv << BackingPath() << Path() << "-f";
    mount_ = std::make_unique<FuseMount>(Path(), argv, folder_.Join("server.log"));
}

VfatStick::~VfatStick() { Unmount(); }

QByteArray VfatStick::Path() const { return folder_.Join("mnt"); }

QByteArray VfatStick::BackingPath() const { return folder_.Join("backing"); }

// An empty folder lists the mount's root; any other is listed by its path under the mount point.
QList<QByteArray> VfatStick::Order(const QByteArray& folder) const {
    return ListedNames(folder.isEmpty() ? Path() : Path() + '/' + folder);
}

QList<QByteArray> VfatStick::Journal() const {
    QList<QByteArray> lines = ReadBytes(folder_.Join("journal")).split('\n');
    // Drops the empty piece left by the final newline, so an empty journal gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void VfatStick::Unmount() {
    if (mount_) mount_->Unmount();
}
