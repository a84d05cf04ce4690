/*
 * Gives the command-line tools their common error lines and their way into an installation
 * directory. EnterInstallation calls IsToolInstallation, which runs CheckInstallation and then the
 * recovery of an interrupted save, and only then changes directory. CheckInstallation just fills
 * in an outcome and a text; the functions above it in that chain print the text through
 * ToolFailure.
 */
#include "app/tools/shop_tool.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/common/installation_lock.h"
#include "app/invoices/invoice_layout.h"
#include "app/workorders/work_order.h"

namespace wrench::app {

int ToolUsageError(const char* tool, const char* message) {
    std::fprintf(stderr, "wrench %s: %s (see wrench %s --help)\n", tool, message, tool);
    return 2;
}

int ToolFailure(const char* tool, const char* message) {
    std::fprintf(stderr, "wrench %s: %s\n", tool, message);
    return 2;
}

InstallationCheck CheckInstallation(const std::string& directory) {
    namespace fs = std::filesystem;
    InstallationCheck check;
    std::error_code failed;
    const fs::file_status folder = fs::status(directory, failed);
    // A path that does not exist is no system failure here: it falls through to the directory test
    // and is reported as not a directory.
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
    // All absent files are gathered into one message, while a file whose status cannot be had ends
    // the check at once. status follows symbolic links, and anything but a regular file, such as a
    // directory named wo.dat, counts as missing.
    for (const char* name :
         {kWorkOrderFile, kServiceInvoiceLayout.fileName, kStandaloneInvoiceLayout.fileName}) {
        const fs::file_status file = fs::status(fs::path(directory) / name, failed);
        if (failed && failed != std::errc::no_such_file_or_directory) {
            check.outcome = InstallationCheck::Outcome::Unreadable;
            check.text = directory + " cannot be used: " + name + ": " + failed.message();
            return check;
        }
        if (fs::is_regular_file(file)) continue;
        if (!missing.empty()) missing += ", ";
        missing += name;
    }
    if (!missing.empty()) {
        check.outcome = InstallationCheck::Outcome::FilesMissing;
        check.text = directory + " is not an installation (" + missing + " missing)";
    }
    return check;
}

// More than a test: on a directory that passes the check it also runs the recovery, which can
// change files there.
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
        ToolFailure(tool,
                    recovery.text[0] != 0 ? recovery.text : "the installation cannot be used");
        return false;
    }
    // Recovery can succeed and still have something to tell; that goes to stderr, apart from the
    // tool's output, and the tool carries on.
    if (recovery.text[0] != 0) std::fprintf(stderr, "wrench %s: %s\n", tool, recovery.text);
    return true;
}

// On success the whole process has moved, so a relative path given by the user no longer resolves
// from where the tool was started.
bool EnterInstallation(const char* tool, const std::string& directory) {
    if (!IsToolInstallation(tool, directory)) return false;
    if (::chdir(directory.c_str()) == 0) return true;
    ToolFailure(tool, ("cannot work in " + directory + ": " + std::strerror(errno)).c_str());
    return false;
}

}  // namespace wrench::app
