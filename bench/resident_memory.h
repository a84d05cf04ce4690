// SPDX-License-Identifier: Apache-2.0
// The process's resident memory, for benchmarks that show it stays flat.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace wrench::bench {

// Read with plain system calls into the stack: a stdio stream would itself
// take heap pages between two readings. Call it once before the first
// reading that counts: its own first run touches pages too.
inline long ResidentKilobytes() {
    char text[128] = {};
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    long pages = 0, resident = 0;
    if (got <= 0 || std::sscanf(text, "%ld %ld", &pages, &resident) != 2) return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace wrench::bench
