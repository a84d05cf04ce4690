// SPDX-License-Identifier: Apache-2.0
// The installation's lock file is only ever a regular file: whatever else
// stands at its name (a FIFO, a link, a folder) is refused at once, never
// waited on and never followed, and the refusal says what stands there.
#include "app/common/installation_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/unit/form_test_support.h"

namespace wrench {
namespace {

namespace fs = std::filesystem;

struct LockFileCase {
    const char* name;
    void (*make)();
    int error;         // what take fails with
    const char* kind;  // as the refusal names it
};

const LockFileCase kLockFiles[] = {
    // The test holds the FIFO open itself, so that an open that would wait
    // for a writer finds one and the test cannot hang on it.
    {"a FIFO", [] { ASSERT_EQ(::mkfifo(app::kLockFile, 0644), 0); }, EINVAL, "a FIFO"},
    {"a link to a regular file",
     [] {
         testing::WriteFile("elsewhere", "");
         fs::create_symlink("elsewhere", app::kLockFile);
     },
     ELOOP, "a symbolic link"},
    {"a link to a name not there", [] { fs::create_symlink("nowhere", app::kLockFile); }, ELOOP,
     "a symbolic link"},
    {"a folder", [] { fs::create_directory(app::kLockFile); }, EISDIR, "a folder"},
};

TEST(InstallationLock, ALockFileThatIsNoRegularFileIsRefusedSayingWhatStandsThere) {
    for (const LockFileCase& c : kLockFiles) {
        SCOPED_TRACE(c.name);
        testing::TemporaryDirectory directory;
        c.make();
        const int writer = ::open(app::kLockFile, O_RDWR | O_NONBLOCK);

        app::InstallationLock lock;
        errno = 0;
        EXPECT_EQ(lock.take("."), app::InstallationLock::Outcome::Failed);
        EXPECT_EQ(errno, c.error);
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(app::InstallationInUse("."), app::InstallationUse::Unknown);
        EXPECT_EQ(errno, c.error);
        const std::string problem = "./.wrench-lock is " + std::string(c.kind) +
                                    ", not a regular file (remove it: wrench makes it again)";
        EXPECT_EQ(app::LockFileProblem(".", c.error), problem);

        // The tools that only read go on, saying why; with a journal there
        // they may not, as it cannot be rolled back without the lock.
        app::RecoveryReport report;
        EXPECT_TRUE(app::RecoverInstallation(".", report));
        EXPECT_EQ(report.lock, problem + "; no save was cut short, going on");
        testing::WriteFile("wo.dat-journal", "WRENCHJ1 torn");
        EXPECT_FALSE(app::RecoverInstallation(".", report));
        EXPECT_EQ(report.lock, problem + "; a save cut short cannot be undone without it");

        EXPECT_FALSE(fs::exists("elsewhere") && fs::file_size("elsewhere") != 0);
        EXPECT_FALSE(fs::exists("nowhere"));
        if (writer >= 0) ::close(writer);
    }
}

}  // namespace
}  // namespace wrench
