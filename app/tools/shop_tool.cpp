// SPDX-License-Identifier: Apache-2.0
#include "app/tools/shop_tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/common/company.h"
#include "app/common/file_names.h"
#include "app/common/installation_files.h"
#include "app/common/installation_lock.h"
#include "app/common/record_journal.h"
#include "app/invoices/invoice_layout.h"
#include "app/workorders/work_order.h"
#include "platform/file_system.h"

namespace wrench::app {

// Decides whether a directory can be worked on or an output path used, and words the refusals
// alike for the tools. CheckInstallation only looks and returns a verdict; IsToolInstallation adds
// the undoing of interrupted saves, and EnterInstallation then changes the working directory.
// HoldToolInstallation starts from the same check but takes the lock, for tools that need the
// installation alone. These print their own reason before returning false, while UnwritableFileOf
// and MayWriteOutput hand the reason back as text for the caller to show.
int ToolUsageError(const char* tool, const char* message) {
    std::fprintf(stderr, "wrench %s: %s (see wrench %s --help)\n", tool, message, tool);
    return 2;
}

int ToolFailure(const char* tool, const char* message) {
    std::fprintf(stderr, "wrench %s: %s\n", tool, message);
    return 2;
}

// Goes from the folder to its record files to its file system and stops at the first outcome that
// settles the matter. Absent files are collected first, so that one message names all of them.
InstallationCheck CheckInstallation(const std::string& directory) {
    namespace fs = std::filesystem;
    InstallationCheck check;
    std::error_code failed;
    const fs::file_status folder = fs::status(directory, failed);
    // A name that does not exist passes here and is reported as not a directory below. Other
    // errors, such as a path that runs through a regular file, mean that the system cannot tell.
    if (failed && failed != std::errc::no_such_file_or_directory) {
        check.outcome = InstallationCheck::Outcome::Unreadable;
        check.text = directory + " cannot be used: " + failed.message();
        return check;
    }
    if (!fs::is_directory(folder)) {
        check.outcome = InstallationCheck::Outcome::NotADirectory;
        check.text = directory + " is not a directory";
        return check;
    }
    std::string missing;
    for (const char* name :
         {kWorkOrderFile, kServiceInvoiceLayout.fileName, kStandaloneInvoiceLayout.fileName}) {
        const fs::file_status file = fs::status(fs::path(directory) / name, failed);
        if (failed && failed != std::errc::no_such_file_or_directory) {
            check.outcome = InstallationCheck::Outcome::Unreadable;
            check.text = directory + " cannot be used: " + name + ": " + failed.message();
            return check;
        }
        // status follows symbolic links, so a link to a regular file counts as present, while a
        // folder with a record file's name counts as missing.
        if (fs::is_regular_file(file)) continue;
        if (!missing.empty()) missing += ", ";
        missing += name;
    }
    if (!missing.empty()) {
        check.outcome = InstallationCheck::Outcome::FilesMissing;
        check.text = directory + " is not an installation (" + missing + " missing)";
        return check;
    }
    // Asked last, so a network folder that lacks record files is reported for the missing files.
    if (const std::string network = platform::NetworkFileSystemAt(directory.c_str());
        !network.empty()) {
        check.outcome = InstallationCheck::Outcome::OnANetwork;
        check.text = directory + " is on a network file system (" + network +
                     "), where saves and locks are not safe; run wrench on the host that "
                     "holds the files (over ssh from here)";
    }
    return check;
}

std::string UnwritableFileOf(const std::string& directory) {
    const std::string folder = directory.empty() ? "." : directory;
    for (const char* name :
         {kWorkOrderFile, kServiceInvoiceFile, kStandaloneInvoiceFile, kCompanyFile, "."}) {
        const std::string path = std::string(name) == "." ? folder : folder + "/" + name;
        // A file that is not there does not count against the user; whether one can be created
        // depends on the folder, which the "." at the end of the list stands for.
        if (::access(path.c_str(), W_OK) == 0 || errno == ENOENT) continue;
        return path + " cannot be written by this user (" + std::strerror(errno) +
               "); every clerk needs write access to the installation's files and folder";
    }
    return "";
}

bool IsToolInstallation(const char* tool, const std::string& directory) {
    const InstallationCheck check = CheckInstallation(directory);
    if (!check.ok()) {
        ToolFailure(tool, check.text.c_str());
        return false;
    }
    // A save a crash cut short is undone before anything is read or copied;
    // while the program runs on it, its journals are its own.
    RecoveryReport recovery;
    if (!RecoverInstallation(directory.c_str(), recovery)) {
        // The lock's reason goes before the journal's text, and the fixed words serve only when
        // both are empty.
        ToolFailure(tool, !recovery.lock.empty()  ? recovery.lock.c_str()
                          : recovery.text[0] != 0 ? recovery.text
                                                  : "the installation cannot be used");
        return false;
    }
    // Recovery has succeeded by now, so its texts are notices: they go to stderr and the tool
    // carries on.
    if (!recovery.lock.empty())
        std::fprintf(stderr, "wrench %s: %s\n", tool, recovery.lock.c_str());
    if (recovery.text[0] != 0) std::fprintf(stderr, "wrench %s: %s\n", tool, recovery.text);
    return true;
}

bool EnterInstallation(const char* tool, const std::string& directory) {
    if (!IsToolInstallation(tool, directory)) return false;
    // A relative directory is looked up from the current one, so the check and the recovery must
    // come before this move. Afterwards other relative paths start from inside the installation as
    // well.
    if (::chdir(directory.c_str()) == 0) return true;
    ToolFailure(tool, ("cannot work in " + directory + ": " + std::strerror(errno)).c_str());
    return false;
}

bool HoldToolInstallation(const char* tool, const std::string& directory, InstallationLock& lock,
                          const char* then, bool readOnlyWillDo) {
    const InstallationCheck check = CheckInstallation(directory);
    if (!check.ok()) {
        ToolFailure(tool, check.text.c_str());
        return false;
    }
    RecoveryReport report;
    const InstallationLock::Outcome outcome = HoldInstallation(directory.c_str(), lock, report);
    if (outcome == InstallationLock::Outcome::Taken) {
        // The lock is held at this point; a text in the report is a notice and does not change the
        // result.
        if (report.text[0] != 0) std::fprintf(stderr, "wrench %s: %s\n", tool, report.text);
        return true;
    }
    // Where nothing can be written, no program can save (nor make the lock
    // file to run at all): the files hold still without it.
    if (readOnlyWillDo && report.lockError == EROFS &&
        RecoverInstallation(directory.c_str(), report) && !report.inUse)
        return true;
    std::string reason;
    // Also reached when the read-only attempt above did not succeed. Use by another wrench is
    // named first, then a lock error, then whatever the journals reported.
    if (report.inUse)
        reason = directory + " is in use by another wrench; end that one first";
    else if (report.lockError != 0)
        reason = "cannot tell whether a wrench runs on " + directory + ": " + report.lock;
    else
        reason = report.text[0] != 0 ? report.text : "the installation cannot be used";
    ToolFailure(tool, (reason + then).c_str());
    return false;
}

bool FinishStandardOutput(const char* tool) {
    // Cleared so that a value left by some earlier call is not given as the cause of a failed
    // flush.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int cause = errno;
    // fflush reports only on what was still buffered; an earlier failed write shows in the
    // stream's error flag. When that flag alone is set, cause can be 0 and the message then ends
    // without a reason.
    if (flushed && std::ferror(stdout) == 0) return true;
    std::string reason = "standard output cannot be written";
    if (cause != 0) reason += std::string(": ") + std::strerror(cause);
    ToolFailure(tool, reason.c_str());
    return false;
}

bool MayWriteOutput(const std::string& path, std::string& reason) {
    struct stat status {};
    // lstat looks at the name itself, so a symbolic link is refused below as not a regular file,
    // even when it points to one. A name that does not exist is acceptable, other errors are not.
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            reason = path + ": " + std::strerror(errno);
            return false;
        }
    } else if (S_ISDIR(status.st_mode)) {
        reason = path + ": " + std::strerror(EISDIR);
        return false;
    } else if (!S_ISREG(status.st_mode)) {
        reason = path + " is " + KindOfNonRegularFile(status.st_mode) +
                 ", not a regular file; name a regular file or a new name";
        return false;
    }
    const std::filesystem::path target(path);
    // Only a name that an installation uses for its own files makes the look at the folder
    // necessary.
    if (!IsOwnFileName(target.filename().string())) return true;
    // A bare "wo.dat" has no parent path and is judged by the current directory.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    const InstallationCheck check = CheckInstallation(folder);
    // When the system cannot tell whether the folder is an installation, the path is refused.
    if (check.outcome == InstallationCheck::Outcome::Unreadable) {
        reason = check.text;
        return false;
    }
    if (!check.ok()) return true;
    reason = path + " is a file of the installation in " + folder + "; name another";
    return false;
}

}  // namespace wrench::app
