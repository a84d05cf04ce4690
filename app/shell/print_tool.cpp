// SPDX-License-Identifier: Apache-2.0
#include "app/shell/print_tool.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/tools/shop_tool.h"
#include "app/tools/tool_options.h"
#include "platform/pdf/line_printer_pdf.h"

namespace wrench::app {

namespace {

// Settles two paths, the stream and the PDF, and hands them to the renderer. RunPrintTool reads
// the arguments, checks them from the cheapest test to those that look at the disk, and renders
// last. Its own refusals go through Refuse, so they end in status 2 with one line on standard
// error.
constexpr const char* kPrintUsage =
    "usage: wrench print FILE.prn [-o FILE.pdf]\n"
    "\n"
    "Renders a saved printer stream (a job of the print/ folder, or any file of\n"
    "printer bytes) as a PDF, the way the line printer prints it: Letter pages\n"
    "of 66 lines and 80 columns, TAB stops every 8 columns, CR and BS striking\n"
    "over (an underscore struck over text underlines it), FF a new page.\n"
    "\n"
    "  -o FILE.pdf   where the PDF goes (default: FILE.pdf beside FILE.prn);\n"
    "                an existing regular file there is replaced, never a symbolic\n"
    "                link, a FIFO, a device or a file of an installation.\n"
    "\n"
    "Exit status: 0 when the PDF was written, 2 for a usage error or a file\n"
    "that cannot be read or written.\n";

int Refuse(const std::string& reason) {
    std::fprintf(stderr, "wrench print: %s\n", reason.c_str());
    return 2;
}

int UsageError(const std::string& reason) {
    return Refuse(reason + " (see wrench print --help)");
}

// Indexes arguments.values, so its order must stay that of the rows in kPrintOptions.
enum PrintOption { kOutput };
constexpr OptionRow kPrintOptions[] = {{"-o", nullptr, "a file"}};

// Compares the files themselves, not the spelling, so "a.prn" and "./a.prn" match, as does a link
// to the same file. With the error code passed in, a PDF that does not exist yet gives false
// instead of an exception.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code failed;
    return std::filesystem::equivalent(a, b, failed);
}

}  // namespace

int RunPrintTool(int argc, char** argv) {
    ToolArguments arguments;
    if (const int status =
            ReadToolArguments("print", kPrintOptions, kPrintUsage, argc, argv, arguments);
        status != kGoOn)
        return status;
    if (arguments.operands.empty()) return UsageError("no stream file given");
    if (arguments.operands.size() > 1) return UsageError("more than one stream file given");
    const std::string& stream = arguments.operands[0];
    if (stream.empty()) return UsageError("an empty file name");
    std::string pdf = arguments.values[kOutput];
    if (pdf.empty()) pdf = platform::PdfPathBeside(stream);
    // Must come before the render, or the output could replace the very bytes that are to be read.
    if (SameFile(stream, pdf))
        return UsageError(pdf + " is the stream itself; name another with -o");

    std::string error;
    if (!MayWriteOutput(pdf, error)) return Refuse(error);
    if (!platform::RenderLinePrinterFile(stream.c_str(), pdf.c_str(), error)) return Refuse(error);
    return 0;
}

}  // namespace wrench::app
