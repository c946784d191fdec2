#pragma once
#include <expected>
#include <utility>

// Owns a file descriptor and closes it at the end of its scope.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd();
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    // Closes now; 0, or the errno close failed with (write errors may show up only there).
    int Close();

  private:
    int fd_ = -1;
};

// Opens with openat, taking errno at once: the descriptor, or the errno the opening failed with.
std::expected<Fd, int> OpenAt(int folder, const char* name, int flags, unsigned mode = 0);
