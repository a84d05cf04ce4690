// SPDX-License-Identifier: Apache-2.0
// The flush of a folder's entries, which a crash-safe write of a new or
// renamed file ends with.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace wrench::platform {

// Makes the entries of folder made, renamed or removed so far last; false
// (errno set) when it cannot be opened or flushed.
inline bool SyncFolder(const char* folder) {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int cause = errno;
    ::close(fd);  // only read: its close loses nothing
    errno = cause;
    return synced;
}

}  // namespace wrench::platform
