/*
 * Fd closes its descriptor when destroyed or assigned over, and a move leaves -1 behind so each
 * descriptor closes once. OpenAt always adds O_CLOEXEC.
 */
#include "fs/fd.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

Fd::~Fd() {
    if (fd_ >= 0) close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int Fd::Close() {
    if (fd_ < 0) return 0;
    // The field is set to -1 before close, so a failed close is never retried.
    return close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
}

std::expected<Fd, int> OpenAt(int folder, const char* name, int flags, unsigned mode) {
    const int fd = openat(folder, name, flags | O_CLOEXEC, mode);
    if (fd < 0) return std::unexpected(errno);
    return Fd(fd);
}
