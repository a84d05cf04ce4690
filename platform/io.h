// Descriptor I/O that finishes what it starts.
#pragma once

#include <cstddef>

namespace wrench::platform {

// Writes all count bytes to fd: goes on after an interrupted or short write,
// and waits for room when the descriptor does not block. 0 when every byte
// went out, else the errno of the write that failed (EIO for one that wrote
// nothing and said no more).
int WriteAll(int fd, const void* bytes, std::size_t count);

}  // namespace wrench::platform
