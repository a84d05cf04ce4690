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

bool IsInstallation(const std::string& directory, std::string& missing) {
    namespace fs = std::filesystem;
    missing.clear();
    std::error_code failed;
    for (const char* name :
         {kWorkOrderFile, kServiceInvoiceLayout.fileName, kStandaloneInvoiceLayout.fileName}) {
        if (fs::is_regular_file(fs::path(directory) / name, failed)) continue;
        if (!missing.empty()) missing += ", ";
        missing += name;
    }
    return missing.empty();
}

bool IsToolInstallation(const char* tool, const std::string& directory) {
    std::error_code failed;
    if (!std::filesystem::is_directory(directory, failed)) {
        ToolFailure(tool, (directory + " is not a directory").c_str());
        return false;
    }
    std::string missing;
    if (!IsInstallation(directory, missing)) {
        ToolFailure(tool,
                    (directory + " is not an installation (" + missing + " missing)").c_str());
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
    if (recovery.undone > 0) std::fprintf(stderr, "wrench %s: %s\n", tool, recovery.text);
    return true;
}

bool EnterInstallation(const char* tool, const std::string& directory) {
    if (!IsToolInstallation(tool, directory)) return false;
    if (::chdir(directory.c_str()) == 0) return true;
    ToolFailure(tool, ("cannot work in " + directory + ": " + std::strerror(errno)).c_str());
    return false;
}

}  // namespace wrench::app
