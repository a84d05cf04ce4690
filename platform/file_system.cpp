// SPDX-License-Identifier: Apache-2.0
#include "platform/file_system.h"

#include <sys/vfs.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/files.h"

namespace wrench::platform {

namespace {

struct NetworkKind {
    long statfsType;        // 0: known by its mount type alone
    const char* mountType;  // a mount type that names it; nullptr: by statfs alone
    const char* name;
};

// The magic numbers are the kernel's own (linux/magic.h and the file
// systems'); FUSE file systems are told apart by their mount type.
constexpr NetworkKind kNetworkKinds[] = {
    {0x6969, nullptr, "NFS"},
    {0x517B, nullptr, "SMB/CIFS"},
    {static_cast<long>(0xFF534D42), nullptr, "SMB/CIFS"},
    {static_cast<long>(0xFE534D42), nullptr, "SMB/CIFS"},
    {0x5346414F, nullptr, "AFS"},
    {0x73757245, nullptr, "Coda"},
    {0x01021997, nullptr, "9P"},
    {0x00C36400, nullptr, "Ceph"},
    {0, "fuse.sshfs", "sshfs"},
    {0, "fuse.rclone", "rclone"},
    {0, "fuse.s3fs", "s3fs"},
    {0, "fuse.gcsfuse", "gcsfuse"},
};

// One field of a mountinfo line, the spaces and such in it escaped as \040.
std::string Unescaped(std::string_view field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const std::string_view digits = field.substr(i + 1, 3);
        if (field[i] == '\\' && digits.size() == 3 &&
            digits.find_first_not_of("01234567") == std::string_view::npos) {
            text.push_back(static_cast<char>(std::stoi(std::string(digits), nullptr, 8)));
            i += 3;
            continue;
        }
        text.push_back(field[i]);
    }
    return text;
}

// Whether the mount point holds path: the same folder or one above it.
bool Holds(std::string_view mountPoint, std::string_view path) {
    if (mountPoint == "/") return true;
    if (!path.starts_with(mountPoint)) return false;
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

}  // namespace

const char* NetworkFileSystemName(long statfsType, std::string_view mountType) {
    for (const NetworkKind& kind : kNetworkKinds) {
        if (kind.statfsType != 0 && kind.statfsType == statfsType) return kind.name;
        if (kind.mountType != nullptr && mountType == kind.mountType) return kind.name;
    }
    // Every NFS version has its own mount type too.
    if (mountType == "nfs" || mountType == "nfs4") return "NFS";
    if (mountType == "cifs" || mountType == "smb3" || mountType == "smbfs") return "SMB/CIFS";
    return nullptr;
}

std::string MountTypeOf(std::string_view mountinfo, std::string_view path) {
    // A line: ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [TAGS...] - TYPE SOURCE ...
    std::string best, type;
    while (!mountinfo.empty()) {
        const std::size_t end = mountinfo.find('\n');
        std::string_view line = mountinfo.substr(0, end);
        mountinfo.remove_prefix(end == std::string_view::npos ? mountinfo.size() : end + 1);
        std::string_view fields[5];
        for (std::string_view& field : fields) {
            const std::size_t blank = line.find(' ');
            field = line.substr(0, blank);
            line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
        }
        const std::size_t dash = line.find(" - ");
        const std::size_t start =
            dash != std::string_view::npos ? dash + 3 : (line.starts_with("- ") ? 2 : line.size());
        const std::string_view rest = line.substr(start);
        const std::string mountPoint = Unescaped(fields[4]);
        // The last mount over the longest point holds it.
        if (!Holds(mountPoint, path) || mountPoint.size() < best.size()) continue;
        best = mountPoint;
        type = std::string(rest.substr(0, rest.find(' ')));
    }
    return type;
}

std::string NetworkFileSystemAt(const char* path) {
    struct statfs about {};
    if (::statfs(path, &about) != 0) return "";
    char resolved[PATH_MAX];
    std::string mountType;
    std::string mountinfo;
    if (::realpath(path, resolved) != nullptr &&
        ReadHostFile("/proc/self/mountinfo", mountinfo) == 0)
        mountType = MountTypeOf(mountinfo, resolved);
    const char* name = NetworkFileSystemName(static_cast<long>(about.f_type), mountType);
    return name != nullptr ? name : "";
}

}  // namespace wrench::platform
