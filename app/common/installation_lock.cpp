#include "app/common/installation_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace wrench::app {

namespace {

// -1 (errno set) when the path does not fit.
int OpenLockFile(const char* directory, int flags) {
    char path[4096];
    const int n = std::snprintf(path, sizeof path, "%s/%s", directory, kLockFile);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return ::open(path, flags | O_CLOEXEC | O_NOFOLLOW, 0644);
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
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

InstallationLock::Outcome InstallationLock::take(const char* directory) {
    release();
    const int fd = OpenLockFile(directory, O_RDONLY | O_CREAT);
    if (fd < 0) return Outcome::Failed;
    if (TryLock(fd, LOCK_EX) != 0) {
        const int cause = errno;
        ::close(fd);
        errno = cause;
        return cause == EWOULDBLOCK ? Outcome::InUse : Outcome::Failed;
    }
    fd_ = fd;
    return Outcome::Taken;
}

InstallationUse InstallationInUse(const char* directory) {
    // A missing lock file is no program: one that runs has made it.
    const int fd = OpenLockFile(directory, O_RDONLY);
    if (fd < 0) return errno == ENOENT ? InstallationUse::Free : InstallationUse::Unknown;
    InstallationUse use = InstallationUse::Free;
    if (TryLock(fd, LOCK_SH) != 0)
        use = errno == EWOULDBLOCK ? InstallationUse::InUse : InstallationUse::Unknown;
    const int cause = errno;
    ::close(fd);  // only read: its close loses nothing
    errno = cause;
    return use;
}

bool RecoverInstallation(const char* directory, RecoveryReport& report) {
    report = {};
    InstallationLock lock;
    switch (lock.take(directory)) {
        case InstallationLock::Outcome::InUse:
            report.inUse = true;
            return true;
        case InstallationLock::Outcome::Failed: {
            const int cause = errno;
            // A directory this user may not write holds no journal to roll back.
            if (!AnyJournal(directory)) {
                if (!IsReadOnlyFolder(cause))
                    std::snprintf(report.text, sizeof report.text,
                                  "%s: %s; no save was cut short, going on", kLockFile,
                                  std::strerror(cause));
                return true;
            }
            std::snprintf(report.text, sizeof report.text, "%s cannot be locked: %s", kLockFile,
                          std::strerror(cause));
            return false;
        }
        case InstallationLock::Outcome::Taken:
            break;
    }
    JournalReport journals;
    const bool recovered = RollBackJournals(directory, journals);
    static_cast<JournalReport&>(report) = journals;
    return recovered;
}

}  // namespace wrench::app
