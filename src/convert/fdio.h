#pragma once
#include <QByteArray>

#include <memory>

struct AVFormatContext;
struct AVIOContext;

// FFmpeg's reads and writes through a descriptor Tarn opened itself, so that a source is opened
// as Tarn opens any source (never through a link, never a pipe) and an MP3 goes wherever Tarn
// chose, a nameless file included.
struct FdIoDeleter {
    void operator()(AVIOContext* io) const;
};
using FdIo = std::unique_ptr<AVIOContext, FdIoDeleter>;

// Seekable reads (write false) or reads and writes (write true) through fd, which stays open.
FdIo MakeFdIo(int fd, bool write);

// A source opened for reading: a regular file, not followed through a link; -1 with errno set
// when it cannot be.
int OpenSourceFd(const QByteArray& path);

struct FormatDeleter {
    void operator()(AVFormatContext* format) const;
};
// An input opened through its own descriptor and I/O; closing it closes them.
struct Input {
    std::unique_ptr<AVFormatContext, FormatDeleter> format;
    FdIo io;
    int fd = -1;
    int errnum = 0;  // why it could not be opened or read; 0 when it was read but is no audio file
    Input() = default;
    Input(Input&&) noexcept;
    Input& operator=(Input&&) = delete;
    ~Input();
};

// Opens and probes the source: format is null when it is unreadable or not a media file.
Input OpenInput(const QByteArray& path);
