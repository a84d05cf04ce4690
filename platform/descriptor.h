// SPDX-License-Identifier: Apache-2.0
// One open file descriptor, closed when it goes out of scope.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace wrench::platform {

class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { closeKeepingErrno(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            closeKeepingErrno();
            fd_ = other.release();
        }
        return *this;
    }

    int get() const { return fd_; }
    // Hands the descriptor over to whatever closes it from now on.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes it now, as the last step of a write; false (errno set) when the
    // close failed.
    bool close() { return ::close(release()) == 0; }

  private:
    // Left to the end of the scope, the close is on the way out of a
    // failure or of a descriptor only read: it must not change the errno
    // being reported. A close that matters is made by close().
    void closeKeepingErrno() {
        if (fd_ < 0) return;
        const int saved = errno;
        ::close(release());
        errno = saved;
    }

    int fd_ = -1;
};

}  // namespace wrench::platform
