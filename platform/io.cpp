// SPDX-License-Identifier: Apache-2.0
#include "platform/io.h"

#include <poll.h>
#include <unistd.h>

namespace wrench::platform {

namespace {

// How often a write waits for room on a descriptor that does not block, and
// how long each time; a negative count waits for as long as it takes.
struct RoomWaits {
    int count;
    int milliseconds;
};
constexpr RoomWaits kWaitAsLongAsItTakes{-1, -1};

// What a write does when fd has no room: 0 once it has (or the wait was
// interrupted), else why not.
class RoomWait {
  public:
    RoomWait(int fd, RoomWaits waits) : fd_(fd), waits_(waits) {}
    int operator()() {
        if (waits_.count >= 0 && waited_ >= waits_.count) return EAGAIN;
        ++waited_;
        pollfd writable{fd_, POLLOUT, 0};
        if (::poll(&writable, 1, waits_.milliseconds) < 0 && errno != EINTR) return errno;
        return 0;
    }

  private:
    int fd_;
    RoomWaits waits_;
    int waited_ = 0;
};

// A read is never waited on: the caller chose a descriptor that does not block.
int NeverWait() {
    return EAGAIN;
}

int WriteAllWaiting(int fd, const void* bytes, std::size_t count, std::size_t* done,
                    RoomWaits waits) {
    const char* from = static_cast<const char*>(bytes);
    return Transfer(
        count, done, EIO,
        [&](std::size_t at, std::size_t left) { return ::write(fd, from + at, left); },
        RoomWait(fd, waits));
}

}  // namespace

int WriteAll(int fd, const void* bytes, std::size_t count, std::size_t* done) {
    return WriteAllWaiting(fd, bytes, count, done, kWaitAsLongAsItTakes);
}

int WriteAllWaitingAtMost(int fd, const void* bytes, std::size_t count, int waits,
                          int milliseconds) {
    return WriteAllWaiting(fd, bytes, count, nullptr, {waits, milliseconds});
}

int WriteAt(int fd, const void* bytes, std::size_t count, off_t offset, std::size_t* done) {
    const char* from = static_cast<const char*>(bytes);
    return Transfer(
        count, done, EIO,
        [&](std::size_t at, std::size_t left) {
            return ::pwrite(fd, from + at, left, offset + static_cast<off_t>(at));
        },
        RoomWait(fd, kWaitAsLongAsItTakes));
}

int ReadAll(int fd, void* bytes, std::size_t count, std::size_t& done) {
    char* into = static_cast<char*>(bytes);
    return Transfer(
        count, &done, 0,
        [&](std::size_t at, std::size_t left) { return ::read(fd, into + at, left); }, NeverWait);
}

int ReadAt(int fd, void* bytes, std::size_t count, off_t offset, std::size_t& done) {
    char* into = static_cast<char*>(bytes);
    return Transfer(
        count, &done, 0,
        [&](std::size_t at, std::size_t left) {
            return ::pread(fd, into + at, left, offset + static_cast<off_t>(at));
        },
        NeverWait);
}

int ReadToEnd(int fd, std::string& out) {
    constexpr std::size_t kPiece = 64 * 1024;
    for (;;) {
        const std::size_t start = out.size();
        out.resize(start + kPiece);
        std::size_t got = 0;
        const int error = ReadAll(fd, out.data() + start, kPiece, got);
        out.resize(start + got);
        if (error != 0 || got < kPiece) return error;
    }
}

}  // namespace wrench::platform
