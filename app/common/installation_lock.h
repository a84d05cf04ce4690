// One program per installation. wrench holds an advisory lock on the
// installation's lock file (.wrench-lock, made when missing and never
// removed) for its whole run; the lock, not the file, is what counts, and
// the system lets it go however the program ends. Tools that only read work
// while it is held; a tool that writes (restore) takes it too, or refuses.
#pragma once

#include "app/common/record_journal.h"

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
    // Failed (errno set) when the lock file cannot be made or opened.
    Outcome take(const char* directory);
    bool held() const { return fd_ >= 0; }
    void release();

  private:
    int fd_ = -1;
};

// Whether a program holds the lock of the installation in directory;
// Unknown (errno set) when the system will not tell.
enum class InstallationUse { Free, InUse, Unknown };
InstallationUse InstallationInUse(const char* directory);

// For the tools, before they read: when no program holds the installation,
// takes its lock for a moment and rolls back the journals a crash left
// (RollBackJournals); while one runs, its journals are its own and nothing
// is done (report.inUse). False when a journal could not be applied or the
// lock could not be had for a reason other than use while a journal may be
// there. report.text says what was undone, or why the lock could not be
// had when the tools go on without it.
struct RecoveryReport : JournalReport {
    bool inUse = false;
};
bool RecoverInstallation(const char* directory, RecoveryReport& report);

}  // namespace wrench::app
