// SPDX-License-Identifier: Apache-2.0
#include "app/tools/company_tool.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/common/company.h"
#include "app/common/file_names.h"
#include "app/common/installation_lock.h"
#include "app/common/session.h"
#include "app/tools/shop_tool.h"
#include "app/tools/tool_options.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/printer/printer.h"
#include "platform/screen_dump.h"
#include "platform/shell/command_shell.h"
#include "platform/teletype.h"
#include "runtime/client/runtime_session.h"

namespace wrench::app {

namespace {

constexpr const char* kTool = "company";

constexpr const char* kCompanyUsage =
    "usage: wrench company DIR [--headless --keys FILE [--screen-out FILE]\n"
    "                          [--cells-out FILE]]\n"
    "\n"
    "Shows the company form with the name, address and telephone that co_info.dat\n"
    "in the installation DIR holds. F10 writes the values shown back to it (132\n"
    "characters: name 40, address 40, city 25, state 2, ZIP 5, telephone 20), so\n"
    "that every later run prints them; Esc leaves the file as it was. The file is\n"
    "written beside it and renamed over it, so a crash leaves the old details or\n"
    "the new ones. While it runs, no wrench can run on DIR.\n"
    "\n"
    "  --headless       run without a terminal, keys from --keys FILE (keys-file\n"
    "                   syntax); --cells-out and --screen-out dump the screen at\n"
    "                   the end.\n"
    "\n"
    "Exit status: 0 when the file was written or left as it was, 2 for a usage\n"
    "or installation error (the installation in use too, a co_info.dat that is\n"
    "no regular file or cannot be read or written), 3 when a headless run ran\n"
    "out of keys.\n";

struct Options {
    std::string directory;
    std::string keys, screenOut, cellsOut;
    bool headless = false;
};

enum CompanyOption { kHeadless, kKeys, kScreenOut, kCellsOut };
constexpr OptionRow kCompanyOptions[] = {
    {"--headless", nullptr, nullptr},
    {"--keys", nullptr, "a file"},
    {"--screen-out", nullptr, "a file"},
    {"--cells-out", nullptr, "a file"},
};

// "" when the arguments make a run; else what is wrong with them.
std::string Read(const ToolArguments& arguments, Options& options) {
    if (std::string problem = TheOneDirectory(arguments, options.directory); !problem.empty())
        return problem;
    options.headless = arguments.given[kHeadless];
    // Paths are taken from where wrench was started, before it moves to DIR.
    const auto path = [&](int option) {
        return arguments.given[option]
                   ? std::filesystem::absolute(arguments.values[option]).string()
                   : std::string();
    };
    options.keys = path(kKeys);
    options.screenOut = path(kScreenOut);
    options.cellsOut = path(kCellsOut);
    if (options.headless && options.keys.empty()) return "--headless needs --keys FILE";
    if (!options.headless && !options.keys.empty()) return "--keys goes with --headless";
    return {};
}

// Nothing in the company form prints; the session wants a printer all the same.
class NoPrinter final : public platform::Printer {
  public:
    void write(const char*, std::size_t) override {}
    bool flush(std::string&) override { return true; }
};

struct Dumps {
    const Options* options = nullptr;
    const platform::Console* console = nullptr;

    // False (each failure said on stderr) when one could not be written.
    bool write() const {
        bool written = true;
        const auto failed = [&written](const std::string& path) {
            std::fprintf(stderr, "wrench company: cannot write %s: %s\n", path.c_str(),
                         std::strerror(errno));
            written = false;
        };
        if (!options->cellsOut.empty() &&
            !platform::WriteCellsDump(*console, options->cellsOut.c_str()))
            failed(options->cellsOut);
        if (!options->screenOut.empty() &&
            !platform::WriteScreenDump(*console, options->screenOut.c_str()))
            failed(options->screenOut);
        return written;
    }
};

// A headless run that asks for a key after the last one ends here, with the
// file untouched: only F10 writes it, and F10 is a key.
void OnKeysUsedUp(void* context) {
    if (!static_cast<const Dumps*>(context)->write()) std::exit(2);
    std::exit(3);
}

// The values on file: a file not there yet opens the form blank (F10 makes
// it); one that is no regular file, or cannot be read, is refused.
bool ReadOnFile(CompanyInfo& company) {
    for (TextField& field : company.fields) field.assign({}, 0);
    int reason = 0;
    if (ReadCompanyFile(kCompanyFile, company, &reason) || reason == ENOENT) return true;
    ToolFailure(kTool, (std::string(kCompanyFile) + ": " + platform::HostFileReason(reason) +
                        "; nothing changed")
                           .c_str());
    return false;
}

struct FormOutcome {
    bool shown = false;  // the form library and form could be used
    CompanyFormEnd end = CompanyFormEnd::Escaped;
};

FormOutcome ShowForm(Session& session, CompanyInfo& company) {
    if (session.sendFormatted("LIBRARY,%s,RC", kFormLibrary).FileStatus != 0) return {};
    session.send("KEYB,REPLACE");  // as at start-up: the first key replaces a value
    return {true, RunCompanyForm(session, company, nullptr)};
}

// The form on a back end of its own, gone (and the terminal the shell's
// again) when this returns. 0, or the exit status the run ends with.
int EditOnScreen(const Options& options, const std::string& keys, platform::BackendMaker make,
                 CompanyInfo& company, FormOutcome& outcome) {
    std::string error;
    // The dumps look at the console once the back end is made.
    Dumps dumps{&options, nullptr};
    std::unique_ptr<platform::Backend> backend =
        make(options.headless ? keys.c_str() : nullptr, OnKeysUsedUp, &dumps, error);
    if (backend == nullptr)
        return ToolFailure(kTool, (options.headless ? options.keys + ": " + error
                                                    : error + "; use --headless --keys FILE")
                                      .c_str());
    dumps.console = &backend->console();
    NoPrinter printer;
    platform::Teletype teletype(backend->console(), backend->keyboard(), backend->interrupts());
    platform::CommandShell shell(backend->console(), backend->keyboard(), teletype, printer);
    const runtime::RuntimeSession runtime(backend->platform());
    Session session(backend->keyboard(), teletype, shell, printer);
    outcome = ShowForm(session, company);
    return dumps.write() ? 0 : 2;
}

int Run(const Options& options, platform::BackendMaker make) {
    std::string keys;
    if (options.headless) {
        const int error = platform::ReadHostFile(options.keys.c_str(), keys);
        if (error != 0)
            return ToolFailure(kTool, (options.keys + ": " + std::strerror(error)).c_str());
    }
    // Held from the read to the rename: no save of a running wrench between.
    InstallationLock lock;
    if (!HoldToolInstallation(kTool, options.directory, lock, "; nothing changed", false)) return 2;
    if (::chdir(options.directory.c_str()) != 0)
        return ToolFailure(
            kTool, ("cannot work in " + options.directory + ": " + std::strerror(errno)).c_str());
    CompanyInfo company;
    if (!ReadOnFile(company)) return 2;
    FormOutcome outcome;
    if (const int status = EditOnScreen(options, keys, make, company, outcome); status != 0)
        return status;
    if (!outcome.shown) return ToolFailure(kTool, "GRAPHICS.LBR cannot be used; nothing changed");
    if (outcome.end == CompanyFormEnd::Escaped) {
        std::printf("wrench company: %s left as it was\n", kCompanyFile);
        return FinishStandardOutput(kTool) ? 0 : 2;
    }
    std::string error;
    if (!WriteCompanyFile(kCompanyFile, company, error))
        return ToolFailure(kTool, (error + "; nothing changed").c_str());
    std::printf("wrench company: %s written\n", kCompanyFile);
    return FinishStandardOutput(kTool) ? 0 : 2;
}

}  // namespace

int RunCompanyTool(int argc, char** argv, platform::BackendMaker make) {
    ToolArguments arguments;
    std::string wrong = ParseToolArguments(kCompanyOptions, argc, argv, arguments);
    if (wrong.empty() && arguments.help) {
        std::fputs(kCompanyUsage, stdout);
        return 0;
    }
    Options options;
    if (wrong.empty()) wrong = Read(arguments, options);
    if (!wrong.empty()) return ToolUsageError(kTool, wrong.c_str());
    return Run(options, make);
}

}  // namespace wrench::app
