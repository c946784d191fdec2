/*
 * Writes a whole buffer to a descriptor, retrying after interruptions and short writes, and
 * returns 0 or the errno.
 */
#include "fs/writeall.h"

#include <unistd.h>

#include <cerrno>

int WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        data += n;
        size -= size_t(n);
    }
    return 0;
}
