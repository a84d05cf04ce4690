// SPDX-License-Identifier: Apache-2.0
#include "app/common/installation_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/descriptor.h"

namespace wrench::app {

namespace {

// What an open of a lock file that is no regular file, folder or link
// fails with, as the platform's file services have it.
constexpr int kNotARegularFile = EINVAL;

// The lock file's path; false (errno set) when it does not fit.
bool LockPath(const char* directory, char (&path)[4096]) {
    const int n = std::snprintf(path, sizeof path, "%s/%s", directory, kLockFile);
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof path) return true;
    errno = ENAMETOOLONG;
    return false;
}

// Opens the lock file without waiting (a FIFO at its name would hold the
// open until a writer came), without following a link and without making a
// terminal the program's own; only a regular file is kept. -1 with errno
// set as InstallationLock::take says.
int OpenLockFile(const char* directory, int flags) {
    char path[4096];
    if (!LockPath(directory, path)) return -1;
    platform::Descriptor file(
        ::open(path, flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644));
    if (file.get() < 0) {
        // A device with nothing behind it answers so; it is no lock file.
        if (errno == ENXIO || errno == ENODEV) errno = kNotARegularFile;
        return -1;
    }
    struct stat status {};
    const bool looked = ::fstat(file.get(), &status) == 0;
    if (looked && S_ISREG(status.st_mode)) return file.release();
    if (looked) errno = S_ISDIR(status.st_mode) ? EISDIR : kNotARegularFile;
    return -1;
}

// flock, not fcntl: its lock belongs to the open file, so no other close in
// the program can let it go by the way.
int TryLock(int fd, int kind) {
    int result;
    do {
        result = ::flock(fd, kind | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result;
}

// True when a journal of a record file is in directory, or may be: a look
// the system refuses for a reason other than absence tells nothing.
bool AnyJournal(const char* directory) {
    for (const char* name : kJournalledFiles) {
        char path[4096];
        std::snprintf(path, sizeof path, "%s/%s%s", directory, name, kJournalSuffix);
        if (::access(path, F_OK) == 0 || errno != ENOENT) return true;
    }
    return false;
}

// Reasons a lock cannot be had that come with a folder the user may only
// read; any other is a fault worth a word.
bool IsReadOnlyFolder(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

InstallationLock::~InstallationLock() {
    release();
}

void InstallationLock::release() {
    fd_ = platform::Descriptor();
}

const char* KindOfNonRegularFile(unsigned mode) {
    static constexpr struct {
        unsigned type;
        const char* name;
    } kKinds[] = {
        {S_IFLNK, "a symbolic link"}, {S_IFIFO, "a FIFO"},   {S_IFDIR, "a folder"},
        {S_IFCHR, "a device"},        {S_IFBLK, "a device"}, {S_IFSOCK, "a socket"},
    };
    for (const auto& kind : kKinds)
        if ((mode & S_IFMT) == kind.type) return kind.name;
    return "not a regular file";
}

std::string LockFileProblem(const char* directory, int error) {
    char path[4096];
    if (!LockPath(directory, path)) return std::string(kLockFile) + ": " + std::strerror(error);
    struct stat status {};
    if (::lstat(path, &status) == 0 && !S_ISREG(status.st_mode))
        return std::string(path) + " is " + KindOfNonRegularFile(status.st_mode) +
               ", not a regular file (remove it: wrench makes it again)";
    return std::string(path) + ": " + std::strerror(error);
}

InstallationLock::Outcome InstallationLock::take(const char* directory) {
    release();
    platform::Descriptor file(OpenLockFile(directory, O_RDONLY | O_CREAT));
    if (file.get() < 0) return Outcome::Failed;
    if (TryLock(file.get(), LOCK_EX) != 0)
        return errno == EWOULDBLOCK ? Outcome::InUse : Outcome::Failed;
    fd_ = std::move(file);
    return Outcome::Taken;
}

InstallationUse InstallationInUse(const char* directory) {
    // A missing lock file is no program: one that runs has made it.
    const platform::Descriptor file(OpenLockFile(directory, O_RDONLY));
    if (file.get() < 0) return errno == ENOENT ? InstallationUse::Free : InstallationUse::Unknown;
    if (TryLock(file.get(), LOCK_SH) != 0)
        return errno == EWOULDBLOCK ? InstallationUse::InUse : InstallationUse::Unknown;
    return InstallationUse::Free;
}

InstallationLock::Outcome HoldInstallation(const char* directory, InstallationLock& lock,
                                           RecoveryReport& report) {
    report = {};
    const InstallationLock::Outcome outcome = lock.take(directory);
    if (outcome == InstallationLock::Outcome::InUse) report.inUse = true;
    if (outcome == InstallationLock::Outcome::Failed) {
        report.lockError = errno;
        report.lock = LockFileProblem(directory, report.lockError);
    }
    if (outcome != InstallationLock::Outcome::Taken) return outcome;
    JournalReport journals;
    const bool recovered = RollBackJournals(directory, journals);
    static_cast<JournalReport&>(report) = journals;
    if (recovered) return outcome;
    lock.release();
    return InstallationLock::Outcome::Failed;
}

bool RecoverInstallation(const char* directory, RecoveryReport& report) {
    InstallationLock lock;
    switch (HoldInstallation(directory, lock, report)) {
        case InstallationLock::Outcome::InUse:
        case InstallationLock::Outcome::Taken:
            return true;
        case InstallationLock::Outcome::Failed:
            break;
    }
    if (report.lockError == 0) return false;  // a journal that could not be applied
    // A directory this user may not write holds no journal to roll back.
    if (!AnyJournal(directory)) {
        if (IsReadOnlyFolder(report.lockError))
            report.lock.clear();
        else
            report.lock += "; no save was cut short, going on";
        return true;
    }
    report.lock += "; a save cut short cannot be undone without it";
    return false;
}

}  // namespace wrench::app
