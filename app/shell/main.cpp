// SPDX-License-Identifier: Apache-2.0
// wrench: the program a repair and service shop runs all day. It works in
// its installation directory and drives the form runtime through
// SendCommand alone.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/common/calendar.h"
#include "app/common/installation_files.h"
#include "app/common/installation_lock.h"
#include "app/common/record_journal.h"
#include "app/common/session.h"
#include "app/shell/application.h"
#include "app/shell/form_upgrade.h"
#include "app/shell/installation.h"
#include "app/shell/print_tool.h"
#include "app/tools/aging_tool.h"
#include "app/tools/backup_tool.h"
#include "app/tools/check_tool.h"
#include "app/tools/company_tool.h"
#include "app/tools/export_tool.h"
#include "app/tools/find_tool.h"
#include "app/tools/shop_tool.h"
#include "app/tools/tool_options.h"
#include "platform/backend.h"
#include "platform/cell_grid.h"
#include "platform/headless/headless_backend.h"
#include "platform/pdf/spool_pdf.h"
#include "platform/printer/printer.h"
#include "platform/screen_dump.h"
#include "platform/shell/command_shell.h"
#include "platform/teletype.h"
#include "platform/terminal/terminal_backend.h"
#include "runtime/client/runtime_session.h"
#include "wrench_version.h"

namespace {

using namespace wrench;

// Turns the command line into one of three things: a shop tool, a new installation or a full run
// of the program. A full run follows a fixed chain: options, checks of the directory, the lock,
// the files named by options, the change of directory, the undoing of cut-short saves, then
// printer, back end, session and application, each built on the ones before. Paths are made
// absolute before the directory changes, and saves are undone only under the lock. The headless
// callbacks reach the run through one global pointer. Failures up to the start of the application
// print one line and exit with 2.
constexpr const char* kUsage =
    "usage: wrench [DIR] [--printer DEST] [--today MM/DD/YYYY]\n"
    "              [--headless --keys FILE [--cells-out FILE]\n"
    "              [--screen-out FILE] [--screens-out FILE] [--frames-out FILE]]\n"
    "       wrench init DIR [--demo]      (see wrench init --help)\n"
    "       wrench print FILE.prn [-o FILE.pdf]\n"
    "       wrench check DIR\n"
    "       wrench find DIR TEXT [--csv]\n"
    "       wrench export DIR workorders|service|standalone [-o FILE]\n"
    "       wrench aging DIR [--as-of MM/DD/YYYY] [--csv]\n"
    "       wrench backup DIR [--to FOLDER | --keep N]\n"
    "       wrench restore DIR BACKUP\n"
    "       wrench upgrade DIR [--force]\n"
    "       wrench company DIR [--headless --keys FILE [--screen-out FILE]\n"
    "                      [--cells-out FILE]]\n"
    "       wrench --help | --version\n"
    "\n"
    "Runs the shop program in its installation directory DIR (default: the\n"
    "current directory), which holds wo.dat, inv.dat, 40000.dat, co_info.dat,\n"
    "readme.txt and GRAPHICS.LBR. 'wrench init DIR' makes a new installation\n"
    "(never overwriting a file); --demo adds a few sample work orders and\n"
    "invoices. The shop's tools each say what they do with --help, e.g.\n"
    "'wrench check --help'; 'wrench print' renders a saved printer job as a PDF.\n"
    "\n"
    "  --printer DEST   where printouts go: a file (each job appended), or\n"
    "                   '|command' (each job piped to the command, e.g. '|lp').\n"
    "                   Default: the print/ folder of the installation, one\n"
    "                   NNNN.prn per job and its PDF, NNNN.pdf. WRENCH_PRINTER\n"
    "                   sets it too.\n"
    "  --today MM/DD/YYYY  the day new work orders and invoices are dated\n"
    "                   (default: today on the clock).\n"
    "  --headless       run without a terminal, keys from --keys FILE (keys-file\n"
    "                   syntax); --cells-out and --screen-out dump the screen at\n"
    "                   the end, --screens-out every screen a key was read at;\n"
    "                   --frames-out the cells and cursor at each key read (binary).\n"
    "  --help           this text\n"
    "  --version        the version of wrench, as \"wrench VERSION\"\n"
    "\n"
    "Only one wrench runs on an installation at a time. A save a crash cut short\n"
    "is undone at the next start, which says so.\n"
    "\n"
    "Exit status: 0 when the program ended from its main menu, 2 for a usage or\n"
    "installation error (the installation in use too), 3 when a headless run ran\n"
    "out of keys.\n";

struct Options {
    // Kept as typed, because main uses it only up to its chdir and in messages. In the strings
    // below, empty means not asked for.
    std::string directory = ".";
    std::string printer;
    std::string keys, cellsOut, screenOut, screensOut, framesOut;
    std::string today;
    bool headless = false;
    bool init = false;
    bool demo = false;
    // Lets an explicit --printer win over WRENCH_PRINTER even when its text is empty.
    bool printerGiven = false;
};

// std::exit does not destroy main's locals, so neither the back end nor LastWords gets its turn.
// main therefore calls this only until a terminal back end is up; later on, only a headless
// history that cannot be written comes here.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "wrench: %s\n", message.c_str());
    std::exit(2);
}

[[noreturn]] void UsageError(const std::string& message) {
    Fail(message + " (see wrench --help)");
}

// An empty path stays empty, as it stands for an output nobody asked for. Started in /home/shop,
// out.txt becomes /home/shop/out.txt.
std::string Absolute(const std::string& path) {
    return path.empty() ? path : std::filesystem::absolute(path).string();
}

// The options of a run and of "wrench init", in the order of
// ToolArguments' slots.
enum RunOption {
    kPrinter,
    kToday,
    kHeadless,
    kKeys,
    kCellsOut,
    kScreenOut,
    kScreensOut,
    kFramesOut,
    kShowVersion,
};
// Row and RunOption go together by position: kKeys is 3 and --keys is the fourth row. A row put
// into one list alone would shift every value after it. The options read through given alone have
// a null last entry.
constexpr app::OptionRow kRunOptions[] = {
    {"--printer", nullptr, "a file or |command"},
    {"--today", nullptr, "a day MM/DD/YYYY"},
    {"--headless", nullptr, nullptr},
    {"--keys", nullptr, "a file"},
    {"--cells-out", nullptr, "a file"},
    {"--screen-out", nullptr, "a file"},
    {"--screens-out", nullptr, "a file"},
    {"--frames-out", nullptr, "a file"},
    {"--version", nullptr, nullptr},
};
// Counts from 0 in its own table, so kDemo and kPrinter are the same number; arguments must be
// read with the enum of the table they were parsed with.
enum InitOption { kDemo };
constexpr app::OptionRow kInitOptions[] = {{"--demo", nullptr, nullptr}};

constexpr const char* kInitUsage =
    "usage: wrench init DIR [--demo]\n"
    "\n"
    "Makes a new installation in DIR (made when it is not there): the record\n"
    "files wo.dat, inv.dat and 40000.dat with their base records, co_info.dat,\n"
    "readme.txt and the form library GRAPHICS.LBR. It never overwrites a file:\n"
    "a file of that name in DIR refuses the whole init, and nothing is left of\n"
    "an init that failed.\n"
    "\n"
    "  --demo   a few sample work orders and invoices, and a sample company.\n"
    "\n"
    "Exit status: 0 when the installation was made, 2 for a usage error or a\n"
    "file that cannot be made.\n";

[[noreturn]] void InitUsageError(const std::string& message) {
    Fail(message + " (see wrench init --help)");
}

Options ParseInitOptions(int argc, char** argv) {
    app::ToolArguments arguments;
    const std::string wrong = app::ParseToolArguments(kInitOptions, argc, argv, arguments);
    if (!wrong.empty()) InitUsageError(wrong);
    // Comes before the operands are counted, so that wrench init --help works without a directory.
    if (arguments.help) {
        std::fputs(kInitUsage, stdout);
        std::exit(0);
    }
    Options options;
    options.init = true;
    options.demo = arguments.given[kDemo];
    if (arguments.operands.empty()) InitUsageError("init needs a directory");
    if (arguments.operands.size() > 1) InitUsageError("more than one directory given");
    options.directory = arguments.operands[0];
    return options;
}

Options ParseOptions(int argc, char** argv) {
    // Only the first word counts, and both the program's name and init are skipped: for wrench
    // init shop --demo the parser gets the two arguments shop and --demo. A folder called init can
    // still be run as ./init.
    if (argc > 1 && std::strcmp(argv[1], "init") == 0) return ParseInitOptions(argc - 2, argv + 2);
    app::ToolArguments arguments;
    const std::string wrong = app::ParseToolArguments(kRunOptions, argc - 1, argv + 1, arguments);
    if (!wrong.empty()) UsageError(wrong);
    if (arguments.help) {
        std::fputs(kUsage, stdout);
        std::exit(0);
    }
    if (arguments.given[kShowVersion]) {
        std::printf("wrench %s\n", kVersion);
        std::exit(0);
    }
    Options options;
    if (arguments.operands.size() > 1) UsageError("more than one directory given");
    if (!arguments.operands.empty()) options.directory = arguments.operands[0];
    options.printerGiven = arguments.given[kPrinter];
    options.printer = arguments.values[kPrinter];
    options.today = arguments.values[kToday];
    // The same call as in DateNewRecords, so a day let through here can be read there too.
    if (arguments.given[kToday] && !app::ParseDate(options.today, 4))
        UsageError("--today needs a day as MM/DD/YYYY, not '" + options.today + "'");
    options.headless = arguments.given[kHeadless];
    options.keys = arguments.values[kKeys];
    options.cellsOut = arguments.values[kCellsOut];
    options.screenOut = arguments.values[kScreenOut];
    options.screensOut = arguments.values[kScreensOut];
    options.framesOut = arguments.values[kFramesOut];
    // The two options need each other. --cells-out and --screen-out are not tied to them, because
    // main writes those dumps after a terminal run as well; the two histories are, since only the
    // headless back end gets OnKeyRead.
    if (options.headless && options.keys.empty()) UsageError("--headless needs --keys FILE");
    if (!options.headless && !options.keys.empty()) UsageError("--keys goes with --headless");
    // Paths are taken from where wrench was started, before it moves to DIR.
    if (!options.headless && !options.screensOut.empty())
        UsageError("--screens-out goes with --headless");
    if (!options.headless && !options.framesOut.empty())
        UsageError("--frames-out goes with --headless");
    // The dumps are written after the chdir and would land in the installation if their paths
    // stayed relative.
    for (std::string* path : {&options.keys, &options.cellsOut, &options.screenOut,
                              &options.screensOut, &options.framesOut})
        *path = Absolute(*path);
    if (!options.printerGiven) {
        const char* fromEnvironment = std::getenv("WRENCH_PRINTER");
        // A variable set to nothing works like one not set: the printer stays empty and the
        // default destination holds.
        if (fromEnvironment != nullptr) options.printer = fromEnvironment;
    }
    // A printer file is named from where wrench was started, too.
    if (!options.printer.empty() && options.printer[0] != '|')
        options.printer = Absolute(options.printer);
    return options;
}

// The day new records get: the one given with --today, or the clock's.
void DateNewRecords(app::Session& session, const std::string& given) {
    const std::optional<app::Day> day = given.empty() ? app::Today() : app::ParseDate(given, 4);
    // Without a day the session keeps the date it has.
    if (!day) return;
    // Room for eight characters, as in 11/02/26, and the closing zero.
    char text[9];
    app::FormatShortDate(*day, text);
    session.setToday(text);
}

std::string ReadKeys(const std::string& path) {
    std::error_code code;
    // On Linux fopen opens a directory for reading and only the read fails, so this is told apart
    // first. A path that does not exist gives false here and gets its reason from fopen.
    if (std::filesystem::is_directory(path, code)) Fail(path + ": is a directory");
    // Plain stdio: iostreams would set up their locale machinery at every
    // headless start for this one read.
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) Fail(path + ": " + std::strerror(errno));
    std::string text;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, got);
    // fread returns 0 both at the end and on an error; only ferror tells which, and it must be
    // asked before the stream is closed.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) Fail(path + ": cannot be read");
    return text;
}

// What a headless run showed, one record each time a key is read, when it
// differs from the record written before. A write that fails ends the run
// with exit 2: a history with a hole in it would tell of screens never shown.
class KeyReadHistory {
  public:
    // Empties a file left by an earlier run. On false, errno still has fopen's reason for the
    // caller.
    bool open(const std::string& path) {
        path_ = path;
        file_ = std::fopen(path.c_str(), "wb");
        return file_ != nullptr;
    }
    bool isOpen() const { return file_ != nullptr; }
    // Only neighbours are compared: screens A, A, B, A are written as A, B, A. last_ starts empty
    // and no record is, so the first is written whatever it shows.
    void append(std::string record) {
        if (file_ == nullptr || record == last_) return;
        // Flushed record by record, so a full disk shows at once and the file is complete up to
        // the last key read even when std::exit ends the run.
        if (std::fwrite(record.data(), 1, record.size(), file_) != record.size() ||
            std::fflush(file_) != 0)
            Fail("cannot write " + path_ + ": " + std::strerror(errno));
        last_ = std::move(record);
    }
    ~KeyReadHistory() {
        if (file_ != nullptr) std::fclose(file_);
    }

  private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string last_;
};

// --screens-out: the screen dump's text, then a line holding only a form feed.
std::string ScreenRecord(const platform::Console& console) {
    return platform::ScreenText(console) + "\f\n";
}

// --frames-out: 'F', the columns, the cursor's row and column, the first
// and last line of its shape, two zero bytes, then the cells as --cells-out
// has them.
std::string FrameRecord(const platform::Console& console) {
    constexpr std::size_t kHeader = 8;
    const int columns = console.columns();
    const int count = columns * platform::kScreenRows;
    const platform::CursorPosition cursor = console.cursorPosition();
    const platform::CursorShape shape = console.cursorShape();
    // Zeros to begin with, which gives header bytes 6 and 7 their value. A cell takes two bytes,
    // so 2000 cells make a record of 4008.
    std::string record(kHeader + static_cast<std::size_t>(count) * 2, '\0');
    record[0] = 'F';
    // One byte each, to be read as unsigned: 132 columns are stored as 0x84, which a signed char
    // would show as -124.
    record[1] = static_cast<char>(columns);
    record[2] = static_cast<char>(cursor.row);
    record[3] = static_cast<char>(cursor.column);
    record[4] = static_cast<char>(shape.first);
    record[5] = static_cast<char>(shape.last);
    // Sized for the largest screen; only the first count cells are packed into the record.
    platform::ScreenCell cells[platform::kMaxCells];
    console.copyScreenOut(cells);
    platform::PackCells(cells, count, reinterpret_cast<std::uint8_t*>(record.data() + kHeader));
    return record;
}

// A line for stderr as the program ends, said once the back end is gone and
// the terminal is the shell's again.
struct LastWords {
    std::string text;
    ~LastWords() {
        if (!text.empty()) std::fprintf(stderr, "wrench: %s\n", text.c_str());
    }
};

// Declared in main ahead of the printer, session and application, so these are destroyed first and
// the back end they refer to goes after them. Within it, members go in reverse order: histories,
// back end, options, last words.
struct Run {
    LastWords lastWords;  // first, so that it goes last
    Options options;
    std::unique_ptr<platform::Backend> backend;
    KeyReadHistory screens;
    KeyReadHistory frames;
};

// The headless callbacks are registered with a null context and find the run here. It points to a
// local of main, set before a back end exists, and owns nothing.
Run* g_run = nullptr;

// The dumps asked for; false (each failure named on stderr) when one could
// not be written: the run then ends with exit 2, as a dump that is not
// there is no run that went well.
bool WriteDumps(const Run& run) {
    // Needs a back end, so it can be called only once main has made one. Both dumps are tried even
    // when the first fails, so that each failure gets its line.
    const platform::Console& console = run.backend->console();
    bool written = true;
    if (!run.options.cellsOut.empty() &&
        !platform::WriteCellsDump(console, run.options.cellsOut.c_str())) {
        std::fprintf(stderr, "wrench: cannot write %s: %s\n", run.options.cellsOut.c_str(),
                     std::strerror(errno));
        written = false;
    }
    if (!run.options.screenOut.empty() &&
        !platform::WriteScreenDump(console, run.options.screenOut.c_str())) {
        std::fprintf(stderr, "wrench: cannot write %s: %s\n", run.options.screenOut.c_str(),
                     std::strerror(errno));
        written = false;
    }
    return written;
}

// A headless run that asks for a key after the last one ends here.
void OnKeysUsedUp(void*) {
    // A dump that could not be written outranks the keys running out: the status is then 2 and not
    // 3.
    if (g_run != nullptr && !WriteDumps(*g_run)) std::exit(2);
    // Leaves from inside the key read, without going back through the application. main's locals
    // are not destroyed, and the histories lose nothing as each record was flushed.
    std::exit(3);
}

void OnKeyRead(void*) {
    if (g_run == nullptr) return;
    const platform::Console& console = g_run->backend->console();
    // Either history may be open without the other, so each is tested before its record is built.
    if (g_run->screens.isOpen()) g_run->screens.append(ScreenRecord(console));
    if (g_run->frames.isOpen()) g_run->frames.append(FrameRecord(console));
}

// The shop tools: "wrench NAME ARGS...", each with its own --help.
struct Tool {
    const char* name;
    int (*run)(int argc, char** argv);  // the arguments after NAME; the exit status
};

// The back end a tool that shows a form runs on (wrench company).
std::unique_ptr<platform::Backend> MakeBackend(const char* keysText, void (*keysUsedUp)(void*),
                                               void* context, std::string& error) {
    // Null chooses the terminal, where keysUsedUp and context have no use. An empty text is not
    // null: it makes a headless run whose first key read finds none.
    if (keysText == nullptr) return platform::TerminalBackend::Make({}, error);
    std::unique_ptr<platform::HeadlessBackend> headless =
        platform::HeadlessBackend::Make(keysText, error);
    // When Make fails, the null pointer is handed on and error has the reason.
    if (headless != nullptr) headless->onKeysUsedUp(keysUsedUp, context);
    return headless;
}

// Gives the company tool the signature Tool needs, with the choice of back end bound in.
int RunCompany(int argc, char** argv) {
    return app::RunCompanyTool(argc, argv, MakeBackend);
}

// Matched before any option is read, so these names win over a folder of the same name: wrench
// check is the tool, wrench ./check runs the folder. init is not here, as ParseOptions handles it.
constexpr Tool kTools[] = {
    {"print", app::RunPrintTool},     {"check", app::RunCheckTool},
    {"find", app::RunFindTool},       {"export", app::RunExportTool},
    {"aging", app::RunAgingTool},     {"backup", app::RunBackupTool},
    {"restore", app::RunRestoreTool}, {"company", RunCompany},
    {"upgrade", app::RunUpgradeTool},
};

int MakeNewInstallation(const Options& options) {
    std::string error;
    // Fail does not return, so the line below is printed only once the installation is complete.
    if (!wrench::app::MakeInstallation(options.directory, options.demo, error)) Fail(error);
    std::printf("wrench: made a new installation in %s; start it with: wrench %s\n",
                options.directory.c_str(), options.directory.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (const Tool& tool : kTools)
        if (argc > 1 && std::strcmp(argv[1], tool.name) == 0) return tool.run(argc - 2, argv + 2);

    Run run;
    run.options = ParseOptions(argc, argv);
    g_run = &run;
    const Options& options = run.options;
    // Before the checks, since the directory need not be an installation yet, or even exist.
    if (options.init) return MakeNewInstallation(options);

    const app::InstallationCheck check = app::CheckInstallation(options.directory);
    // Here wrench init would not help, so the reason stands alone; the outcomes after it get the
    // command to type.
    if (check.outcome == app::InstallationCheck::Outcome::Unreadable ||
        check.outcome == app::InstallationCheck::Outcome::OnANetwork)
        Fail(check.text);
    if (!check.ok())
        Fail(check.text + "; make " +
             (check.outcome == app::InstallationCheck::Outcome::NotADirectory ? "an installation"
                                                                              : "one") +
             " with: wrench init " + options.directory);
    // Refused at once rather than at the first save, which would be lost.
    if (const std::string problem = app::UnwritableFileOf(options.directory); !problem.empty())
        Fail(problem);
    // Without its forms the program would show blank screens.
    std::string libraryReason;
    // Unreadable and Missing end the run. Older goes on with a reminder, shown once there is a
    // session, and a shop's own library goes on without one.
    const app::LibraryKind library = app::KindOfLibrary(options.directory, libraryReason);
    if (library == app::LibraryKind::Unreadable) Fail(libraryReason);
    if (library == app::LibraryKind::Missing)
        Fail(options.directory +
             " has no GRAPHICS.LBR, the program's forms; put them there with: " +
             "wrench upgrade " + options.directory);

    // One program per installation, for the whole run.
    app::InstallationLock lock;
    // Held until main returns. It must come before the journals are rolled back: a save that
    // another wrench was in the middle of would look like one cut short by a crash.
    switch (lock.take(options.directory.c_str())) {
        case app::InstallationLock::Outcome::Taken:
            break;
        case app::InstallationLock::Outcome::InUse:
            Fail("the installation in " + options.directory +
                 " is in use by another wrench; end that one first");
        case app::InstallationLock::Outcome::Failed:
            Fail(options.directory + "/" + app::kLockFile + " cannot be made or locked: " +
                 std::strerror(errno) + "; wrench needs to write in its directory");
    }

    std::string error;
    std::string keysText;
    // The files named by options are opened before the rollback, so a wrong path ends the run
    // before any save is undone.
    if (options.headless) keysText = ReadKeys(options.keys);
    if (!options.screensOut.empty() && !run.screens.open(options.screensOut))
        Fail("cannot write " + options.screensOut + ": " + std::strerror(errno));
    if (!options.framesOut.empty() && !run.frames.open(options.framesOut))
        Fail("cannot write " + options.framesOut + ": " + std::strerror(errno));
    // From here on the installation is "."; a relative options.directory no longer leads to it and
    // serves for messages only.
    if (::chdir(options.directory.c_str()) != 0)
        Fail("cannot work in " + options.directory + ": " + std::strerror(errno));
    // Saves a crash cut short are undone before anything is read.
    app::JournalReport journals;
    // A save that cannot be undone stops the start, as half of it could otherwise be read as
    // records. What was undone is told later, when there is a session to show it.
    if (!app::RollBackJournals(".", journals))
        Fail(std::string(journals.text) + "; wrench starts only once it can be");

    // Never one of the installation's own files (wo.dat, a report, the lock...).
    std::unique_ptr<platform::Printer> printer = app::OpenShopPrinter(options.printer, error);
    if (printer == nullptr) Fail("printer: " + error);  // the error names the destination
    // Built before there is anywhere to show a problem; reportTo further down connects it to the
    // session.
    platform::SpoolPdfs spoolPdfs(*printer);

    if (options.headless) {
        // Kept under its own type until the callbacks are set, and only then moved into the
        // general pointer. They must be in place before the application reads its first key.
        std::unique_ptr<platform::HeadlessBackend> headless =
            platform::HeadlessBackend::Make(keysText, error);
        if (headless == nullptr) Fail(options.keys + ": " + error);
        headless->onKeysUsedUp(OnKeysUsedUp, nullptr);
        // The screens are gathered only when they are asked for.
        if (run.screens.isOpen() || run.frames.isOpen()) headless->onKeyRead(OnKeyRead, nullptr);
        run.backend = std::move(headless);
    } else {
        run.backend = platform::TerminalBackend::Make({}, error);
        if (run.backend == nullptr) Fail(error + "; use --headless --keys FILE");
    }

    platform::Teletype teletype(run.backend->console(), run.backend->keyboard(),
                                run.backend->interrupts());
    platform::CommandShell shell(run.backend->console(), run.backend->keyboard(), teletype,
                                 *printer);
    // Nothing below names this object, but it has to live as long as the application, which
    // reaches the form runtime through SendCommand.
    runtime::RuntimeSession runtime(run.backend->platform());
    app::Session session(run.backend->keyboard(), teletype, shell, *printer);
    // With no destination given, the session is left with its own default.
    if (!options.printer.empty()) session.printsTo(options.printer);
    DateNewRecords(session, options.today);
    spoolPdfs.reportTo([&session](const char* problem) { session.showProblem(problem); });
    if (journals.undone > 0) session.showProblem(journals.text);
    if (library == app::LibraryKind::Older)
        session.showProblem(
            "The forms of this installation are older than the program's: run wrench upgrade");
    app::Application application(session);
    const int status = application.run();

    // The back end still exists here, so the dumps show the screen as the application left it.
    const bool dumped = WriteDumps(run);
    // Fetched while the application exists; LastWords prints it after application and back end are
    // gone.
    if (status != 0) run.lastWords.text = application.problem();
    // A failed dump makes the status 2 whatever the application returned.
    return dumped ? status : 2;
}
