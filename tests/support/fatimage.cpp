#include "support/fatimage.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr qint64 kMiB = 1 << 20;
// FAT32 needs at least 65,525 clusters, and fusefat reports no space with 512-byte clusters.
constexpr qint64 kMinFat32Clusters = 66000;
constexpr qint64 kMinFat32Bytes = 66 * kMiB;
constexpr qint64 kMinExfatBytes = 4 * kMiB;  // mkfs.exfat refuses less

// The largest cluster (in 512-byte sectors, 1 to 4 KiB) that keeps FAT32's cluster count.
int Fat32SectorsPerCluster(qint64 sizeBytes) {
    for (int sectors : {8, 4}) {
        if (sizeBytes / (sectors * 512) >= kMinFat32Clusters) return sectors;
    }
    return 2;
}

// Binds a free loop device to the image, cleared by the kernel once nothing holds it open.
// Returns its open descriptor (the caller keeps it until the server has it) or -1.
int AttachLoop(const QByteArray& image, QByteArray* device) {
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    const int backing = open(image.constData(), O_RDWR | O_CLOEXEC);
    int loop = -1;
    for (int attempt = 0; control >= 0 && backing >= 0 && attempt < 20 && loop < 0; ++attempt) {
        const int number = ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) break;
        *device = "/dev/loop" + QByteArray::number(number);
        loop = open(device->constData(), O_RDWR | O_CLOEXEC);
        if (loop < 0) break;
        loop_config config = {};
        config.fd = unsigned(backing);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (ioctl(loop, LOOP_CONFIGURE, &config) == 0) break;
        const bool takenMeanwhile = errno == EBUSY;
        close(loop);
        loop = -1;
        if (!takenMeanwhile) break;
    }
    if (backing >= 0) close(backing);
    if (control >= 0) close(control);
    return loop;
}

}  // namespace

FatImage::FatImage(FatKind kind, qint64 sizeBytes) : kind_(kind) {
    folder_.MakeFolder("mnt");
    if (!FuseAvailable()) {
        error_ = QStringLiteral("FUSE is not available here (needs root and /dev/fuse)");
        return;
    }
    if (!MakeImage(sizeBytes)) return;
    const QList<QByteArray> command = ServerCommand();
    if (command.isEmpty()) return;
    // fusefat prints a debug line for every cluster it touches: keep that out of any log.
    const QByteArray log = kind_ == FatKind::Exfat ? folder_.Join("server.log") : QByteArray();
    mount_ = std::make_unique<FuseMount>(Path(), command, log);
    // The server holds the loop device now; it is released when the server lets go of it.
    if (loopFd_ >= 0) close(loopFd_);
    loopFd_ = -1;
}

FatImage::~FatImage() { Unmount(); }

QString FatImage::Error() const { return mount_ ? mount_->Error() : error_; }

QByteArray FatImage::Path() const { return folder_.Join("mnt"); }

QByteArray FatImage::ImagePath() const { return folder_.Join("image"); }

QString FatImage::IdType() const { return kind_ == FatKind::Fat32 ? QStringLiteral("vfat") : QStringLiteral("exfat"); }

void FatImage::Unmount() {
    if (mount_) mount_->Unmount();
}

bool FatImage::MakeImage(qint64 sizeBytes) {
    const qint64 least = kind_ == FatKind::Fat32 ? kMinFat32Bytes : kMinExfatBytes;
    if (sizeBytes < least) {
        error_ = QStringLiteral("an image of this kind needs at least %1 bytes").arg(least);
        return false;
    }
    folder_.MakeSized("image", sizeBytes);
    const QByteArray mkfs = FindProgram(kind_ == FatKind::Fat32 ? "mkfs.vfat" : "mkfs.exfat");
    QList<QByteArray> argv = {mkfs};
    if (kind_ == FatKind::Fat32)
        argv << "-F"
             << "32"
             << "-s" << QByteArray::number(Fat32SectorsPerCluster(sizeBytes));
    argv << ImagePath();
    const int status = RunQuietly(argv);
    if (status != 0) error_ = QStringLiteral("%1 failed (%2)").arg(QString::fromLocal8Bit(argv.first())).arg(status);
    return status == 0;
}

QList<QByteArray> FatImage::ServerCommand() {
    // big_writes: 128 KiB a request instead of 4 KiB, twice as fast for large files.
    if (kind_ == FatKind::Fat32) return {FindProgram("fusefat"), "-f", "-o", "rw+,big_writes", ImagePath(), Path()};
    QByteArray device;
    loopFd_ = AttachLoop(ImagePath(), &device);
    if (loopFd_ < 0) {
        error_ = QStringLiteral("no loop device for the image (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
        return {};
    }
    return {FindProgram("mount.exfat-fuse"), device, Path()};
}
