// SPDX-License-Identifier: Apache-2.0
// Network file systems are told from local ones by their statfs type, and
// FUSE ones by the mount type of the mount that holds the folder.
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <string>

namespace wrench {
namespace {

TEST(FileSystem, NetworkFileSystemsAreNamedByTheirTypeOrTheirMountType) {
    struct Case {
        long statfsType;
        const char* mountType;
        const char* name;  // nullptr: a local one
    };
    const Case cases[] = {
        {0x6969, "nfs4", "NFS"},
        {0x6969, "", "NFS"},
        {0, "nfs", "NFS"},
        {0xFF534D42, "cifs", "SMB/CIFS"},
        {0xFE534D42, "smb3", "SMB/CIFS"},
        {0x517B, "smbfs", "SMB/CIFS"},
        {0x65735546, "fuse.sshfs", "sshfs"},
        {0x01021997, "9p", "9P"},
        {0xEF53, "ext4", nullptr},
        {0x794C7630, "overlay", nullptr},
        {0x01021994, "tmpfs", nullptr},
        {0x65735546, "fuse.fuse-overlayfs", nullptr},
        {0x9123683E, "btrfs", nullptr},
    };
    for (const Case& c : cases) {
        const char* name = platform::NetworkFileSystemName(c.statfsType, c.mountType);
        EXPECT_STREQ(name, c.name) << c.mountType;
    }
}

TEST(FileSystem, TheMountThatHoldsAPathIsTheLastOverItsLongestPoint) {
    const std::string mountinfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 0:35 / /srv rw - tmpfs tmpfs rw\n"
        "41 40 0:36 / /srv/shop rw shared:5 master:2 - nfs4 host:/shop rw\n"
        "42 22 0:37 / /srv/shop2 rw - fuse.sshfs user@host: rw\n"
        "43 22 0:38 / /home/a\\040b rw - fuse.sshfs x: rw\n"
        "44 41 0:39 / /srv/shop rw - ext4 /dev/sdb1 rw\n";
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"/srv/shop", "ext4"},    // the later mount over the same point
        {"/srv/shop/x", "ext4"},  //
        {"/srv/shop2", "fuse.sshfs"},
        {"/srv/shopping", "tmpfs"},  // a name that only begins alike
        {"/home/a b/shop", "fuse.sshfs"},
        {"/etc", "ext4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MountTypeOf(mountinfo, c.path), c.type) << c.path;
}

TEST(FileSystem, TheFolderOfTheTestsIsLocal) {
    EXPECT_EQ(platform::NetworkFileSystemAt("."), "");
}

}  // namespace
}  // namespace wrench
