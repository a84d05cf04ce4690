// SPDX-License-Identifier: Apache-2.0
// What kind of file system holds a folder: the program keeps its files safe
// only on a file system of the host it runs on, where the kernel's locks
// and flushes mean what they say.
#pragma once

#include <string>
#include <string_view>

namespace wrench::platform {

// The name of the network file system that holds path ("NFS", "SMB/CIFS",
// "sshfs", ...), or "" for a local one (or when the system will not say).
std::string NetworkFileSystemAt(const char* path);

// The parts, for tests: the network file system a statfs type and a mount
// type ("nfs4", "fuse.sshfs") name, or nullptr; and the mount type of the
// mount that holds path (an absolute path with no links), from the text of
// /proc/self/mountinfo, or "" when none does.
const char* NetworkFileSystemName(long statfsType, std::string_view mountType);
std::string MountTypeOf(std::string_view mountinfo, std::string_view path);

}  // namespace wrench::platform
