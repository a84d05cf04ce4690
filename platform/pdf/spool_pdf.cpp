// SPDX-License-Identifier: Apache-2.0
#include "platform/pdf/spool_pdf.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/pdf/line_printer_pdf.h"
#include "platform/printer/printer.h"

namespace wrench::platform {

namespace {

// The spool printer calls this inside its flush, after the .prn is closed; render's result is
// dropped, so a failed PDF leaves the flush successful.
void OnSpoolJob(void* self, const char* prnPath) {
    static_cast<SpoolPdfs*>(self)->render(prnPath);
}

// path as seen from the current directory when it lies under it, else as given.
std::string Near(const char* path) {
    std::error_code failed;
    const std::filesystem::path here = std::filesystem::current_path(failed);
    if (failed) return path;
    const std::filesystem::path relative = std::filesystem::path(path).lexically_relative(here);
    // The comparison is purely lexical: from /home/a, /home/a/print/0003.prn gives print/0003.prn,
    // while /home/b/x.prn gives ../b/x.prn and is returned as given. Empty means no relative form
    // exists, as for an already relative path.
    if (relative.empty() || *relative.begin() == "..") return path;
    return relative.string();
}

}  // namespace

SpoolPdfs::SpoolPdfs(Printer& printer) : printer_(printer) {
    SetSpoolHook(printer_, OnSpoolJob, this);
}

SpoolPdfs::~SpoolPdfs() {
    // The printer holds a bare pointer to this object, so a later flush would call into a
    // destroyed one if the hook stayed.
    SetSpoolHook(printer_, nullptr, nullptr);
}

bool SpoolPdfs::render(const char* prnPath) {
    const std::string prn = Near(prnPath);
    std::string error;
    if (RenderLinePrinterFile(prn.c_str(), PdfPathBeside(prn).c_str(), error)) return true;
    const std::string problem = "PDF not made: " + error;
    if (reporter_) {
        reporter_(problem.c_str());
    } else {
        std::fprintf(stderr, "wrench: %s\n", problem.c_str());
    }
    return false;
}

}  // namespace wrench::platform
