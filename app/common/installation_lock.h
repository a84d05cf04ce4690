// SPDX-License-Identifier: Apache-2.0
// One program per installation. wrench holds an advisory lock on the
// installation's lock file (.wrench-lock, made when missing and never
// removed) for its whole run; the lock, not the file, is what counts, and
// the system lets it go however the program ends. Tools that only read work
// while it is held; the tools that write or must see the files hold still
// (restore, backup) take it for their whole work too, or refuse.
#pragma once

#include <string>

#include "app/common/record_journal.h"
#include "platform/descriptor.h"

namespace wrench::app {

inline constexpr const char kLockFile[] = ".wrench-lock";

class InstallationLock {
  public:
    enum class Outcome : unsigned char { Taken, InUse, Failed };

    InstallationLock() = default;
    ~InstallationLock();
    InstallationLock(const InstallationLock&) = delete;
    InstallationLock& operator=(const InstallationLock&) = delete;

    // Takes the lock of the installation in directory without waiting.
    // Failed (errno set) when the lock file cannot be made or opened, or is
    // no regular file: ELOOP for a symbolic link (never followed), EISDIR
    // for a folder, EINVAL for a FIFO, a device or a socket (never waited
    // on). LockFileProblem says which.
    Outcome take(const char* directory);
    bool held() const { return fd_.get() >= 0; }
    void release();

  private:
    platform::Descriptor fd_;
};

// Whether a program holds the lock of the installation in directory;
// Unknown (errno set, as take sets it) when the system will not tell.
enum class InstallationUse { Free, InUse, Unknown };
InstallationUse InstallationInUse(const char* directory);

// What a name holds that is no regular file, for messages: "a FIFO", "a
// symbolic link", "a folder", "a device", "a socket".
const char* KindOfNonRegularFile(unsigned mode);

// Why the lock file of directory could not be had, error being the errno of
// take or InstallationInUse, named with its path: "DIR/.wrench-lock is a
// FIFO, not a regular file (remove it: wrench makes it again)" when such a
// thing stands at its name, else "DIR/.wrench-lock: REASON".
std::string LockFileProblem(const char* directory, int error);

// For the tools, before they read: when no program holds the installation,
// takes its lock for a moment and rolls back the journals a crash left
// (RollBackJournals); while one runs, its journals are its own and nothing
// is done (report.inUse). False when a journal could not be applied or the
// lock could not be had for a reason other than use while a journal may be
// there. report.text says what was undone; report.lock why the lock could
// not be had, when the tools go on without it or when that is why it failed.
struct RecoveryReport : JournalReport {
    bool inUse = false;
    int lockError = 0;  // the errno when the lock could not be had
    std::string lock;
};
bool RecoverInstallation(const char* directory, RecoveryReport& report);

// For the tools that must have the installation to themselves while they
// work (restore, which replaces its files, and backup, which must copy them
// still): takes its lock into lock, to be kept for the whole work, and rolls
// back under it the journals a crash left. InUse when another program holds
// it; Failed when the lock cannot be had (report.lockError and report.lock
// say why) or a journal cannot be applied (report.text). report.text says
// what was undone.
InstallationLock::Outcome HoldInstallation(const char* directory, InstallationLock& lock,
                                           RecoveryReport& report);

}  // namespace wrench::app
