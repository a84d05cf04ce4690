// SPDX-License-Identifier: Apache-2.0
// Descriptor I/O that finishes what it starts. Every call goes on after an
// interrupted or short transfer and answers 0, or the errno of the call that
// failed; where a caller needs to know how far it got, done receives the
// bytes moved, a failure too. A write that moved nothing and said no more
// fails with EIO rather than being tried for ever. Reads stop at the end of
// the file, which is no failure: done tells a short read. But for
// ReadToEnd, which allocates, they call only write(2), pwrite(2), read(2),
// pread(2) and poll(2): a signal handler, or a child between fork and exec,
// may use them.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace wrench::platform {

// Writes all count bytes to fd, waiting for room when the descriptor does
// not block.
int WriteAll(int fd, const void* bytes, std::size_t count, std::size_t* done = nullptr);

// As WriteAll, but waits for room at most waits times of milliseconds each,
// then gives up with EAGAIN: for a write that must not keep a dying process
// from dying.
int WriteAllWaitingAtMost(int fd, const void* bytes, std::size_t count, int waits,
                          int milliseconds);

// Writes all count bytes at offset, the descriptor's position untouched.
int WriteAt(int fd, const void* bytes, std::size_t count, off_t offset,
            std::size_t* done = nullptr);

// Reads count bytes, or up to the end of the file. A descriptor that does
// not block and has nothing to give fails with EAGAIN: it is not waited on.
int ReadAll(int fd, void* bytes, std::size_t count, std::size_t& done);

// Reads count bytes at offset, or up to the end of the file.
int ReadAt(int fd, void* bytes, std::size_t count, off_t offset, std::size_t& done);

// Appends what fd holds, up to its end, to out; what came before a
// failure stays appended.
int ReadToEnd(int fd, std::string& out);

// The loop behind every call above, over one system call: move(at, left)
// moves up to left bytes, at bytes in, and answers as read(2) and write(2)
// do; wait() is asked when a descriptor that does not block had no room or
// nothing to give (EAGAIN), and answers 0 to go on or the errno to stop
// with; a call that moves nothing stops with nothingMoved (0 for the end of
// a file, EIO for a write). In the open so that a test can hand it answers
// no real descriptor gives.
template <typename Move, typename Wait>
int Transfer(std::size_t count, std::size_t* done, int nothingMoved, Move move, Wait wait) {
    std::size_t at = 0;
    int error = 0;
    while (at < count) {
        const ssize_t moved = move(at, count - at);
        if (moved > 0) {
            at += static_cast<std::size_t>(moved);
            continue;
        }
        if (moved == 0) {
            error = nothingMoved;
            break;
        }
        if (errno == EINTR) continue;
        error = errno == EAGAIN || errno == EWOULDBLOCK ? wait() : errno;
        if (error != 0) break;
    }
    if (done != nullptr) *done = at;
    return error;
}

}  // namespace wrench::platform
