/*
 * Bridges FFmpeg's I/O layer to a plain file descriptor. The read, write and seek callbacks get
 * the descriptor packed into the opaque pointer. MakeFdIo joins them to a 64 KiB buffer, and
 * OpenInput opens a regular source, builds a read context on it and probes its format. Input owns
 * all three and releases the format first, then the I/O, then the descriptor, since each reads
 * through the next.
 */
#include "convert/fdio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace {
constexpr int kBufferBytes = 1 << 16;

// The descriptor travels as the integer value of the opaque pointer, never as a pointer to memory;
// MakeFdIo packs it the same way.
int FdOf(void* opaque) { return int(reinterpret_cast<intptr_t>(opaque)); }

// Retries reads cut short by a signal; a zero-byte read is end of file, which FFmpeg must get as
// AVERROR_EOF rather than 0.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    ssize_t got;
    do got = read(FdOf(opaque), buffer, size_t(size));
    while (got < 0 && errno == EINTR);
    if (got < 0) return AVERROR(errno);
    return got == 0 ? AVERROR_EOF : int(got);
}

// The muxer's writes are whole buffers; a short write is carried on until all are out. (FFmpeg 6
// takes a const buffer; 5.1, which Debian 12 has, does not.)
int WritePacket(void* opaque, uint8_t* buffer, int size) {
    int done = 0;
    while (done < size) {
        const ssize_t put = write(FdOf(opaque), buffer + done, size_t(size - done));
        if (put < 0 && errno == EINTR) continue;
        // A zero-byte write sets no errno, so it is reported as EIO; without this the loop would
        // repeat forever.
        if (put <= 0) return AVERROR(put < 0 ? errno : EIO);
        done += int(put);
    }
    return size;
}

int64_t Seek(void* opaque, int64_t offset, int whence) {
    if (whence & AVSEEK_SIZE) {
        struct stat info;
        return fstat(FdOf(opaque), &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is masked off so that lseek receives only the plain whence value.
    const off_t at = lseek(FdOf(opaque), off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}
}  // namespace

void FdIoDeleter::operator()(AVIOContext* io) const {
    if (!io) return;
    av_freep(&io->buffer);
    avio_context_free(&io);
}

FdIo MakeFdIo(int fd, bool write) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (!buffer) return nullptr;
    void* opaque = reinterpret_cast<void*>(intptr_t(fd));
    // A write context gets no read callback and a read context no write callback; both can seek,
    // which the MP3 muxer needs to go back to its header.
    AVIOContext* io = avio_alloc_context(buffer, kBufferBytes, write ? 1 : 0, opaque, write ? nullptr : ReadPacket,
                                         write ? WritePacket : nullptr, Seek);
    if (!io) av_free(buffer);
    return FdIo(io);
}

int OpenSourceFd(const QByteArray& path) {
    // O_NONBLOCK keeps open from waiting on a FIFO before the regular-file check rejects it; it is
    // cleared again once the file is known to be regular.
    const int fd = open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISREG(info.st_mode) ? errno : EINVAL;
        close(fd);
        errno = error;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void FormatDeleter::operator()(AVFormatContext* format) const { avformat_close_input(&format); }

Input::Input(Input&& other) noexcept
    : format(std::move(other.format)), io(std::move(other.io)), fd(std::exchange(other.fd, -1)), errnum(other.errnum) {}

Input::~Input() {
    format.reset();  // before the I/O it reads through
    io.reset();
    if (fd >= 0) close(fd);
}

Input OpenInput(const QByteArray& path) {
    av_log_set_level(AV_LOG_QUIET);  // failures are returned and logged by Tarn, not printed
    Input input;
    input.fd = OpenSourceFd(path);
    if (input.fd < 0) {
        input.errnum = errno;
        return input;
    }
    input.io = MakeFdIo(input.fd, false);
    AVFormatContext* format = avformat_alloc_context();
    if (!input.io || !format) {
        avformat_free_context(format);
        input.errnum = ENOMEM;
        return input;
    }
    format->pb = input.io.get();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The name only hints the format; the bytes are read through the descriptor.
    if (avformat_open_input(&format, path.constData(), nullptr, nullptr) < 0) return input;
    // Owned only from here: a failed avformat_open_input frees the context itself and leaves
    // errnum at 0, which callers read as a file that was read but is no media file.
    input.format.reset(format);
    // A file whose streams cannot be probed is dropped as well, so a null format covers both
    // cases.
    if (avformat_find_stream_info(format, nullptr) < 0) input.format.reset();
    return input;
}
