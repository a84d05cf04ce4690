// SPDX-License-Identifier: Apache-2.0
// formrun: sends each line of a script to the form runtime and logs the
// replies; a bench for the runtime and for form designers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/headless/headless_backend.h"
#include "platform/screen_dump.h"
#include "platform/terminal/terminal_backend.h"
#include "runtime/channel/form_runtime.h"
#include "runtime/client/runtime_session.h"
#include "runtime/client/send_command.h"
#include "tools/formrun/reply_log.h"
#include "tools/formrun/script.h"
#include "wrench_version.h"

namespace {

using namespace wrench;

// Turns the command line into a run: the script is read and checked, the outputs and a headless or
// terminal backend are opened, and each script line is then sent and logged. Replies of ordinary
// lines reach the log through g_lastReply, which an observer fills, while direct lines are logged
// from their own buffer. A run that gets through the script ends in Finish with status 0. One
// whose headless keys run out ends in the middle of a command, through g_run and the same Finish,
// with status 3. Errors found before the first command exit with status 2.
constexpr const char* kUsage =
    "usage: formrun SCRIPT [--dir DIR] [--log FILE] [--headless --keys FILE]\n"
    "               [--cells-out FILE] [--screen-out FILE]\n"
    "       formrun --help | --version\n"
    "Sends each line of SCRIPT to the form runtime as one command and logs the\n"
    "buffer and the decoded reply of each (to FILE, or to standard output when\n"
    "headless), each line ending with a TAB and cmd=\"the command as sent\".\n"
    "A line is sent with SendCommand, so at most 109 characters; lines starting\n"
    "with '!' go to the runtime directly in a 512-byte buffer. Works in DIR\n"
    "(default: the current directory).\n"
    "A keys file types each of its characters as one key; newlines are ignored,\n"
    "{{ is a brace and {NAME} a named key, NAME being one of:\n";

// The usage, then the key names a keys file knows, as lines that fit the
// terminal.
void PrintUsage() {
    constexpr std::size_t kWidth = 78;
    std::fputs(kUsage, stdout);
    std::string line;
    std::istringstream names(platform::HeadlessBackend::KeysFileNames());
    for (std::string name; names >> name;) {
        // The 1 is the blank before the name. A line of 70 characters still takes a name of 7,
        // which makes exactly 78, but a name of 8 starts a new line.
        if (line.size() + 1 + name.size() > kWidth) {
            std::printf("%s\n", line.c_str());
            line.clear();
        }
        line.append(line.empty() ? "  " : " ").append(name);
    }
    std::printf("%s\n", line.c_str());
    std::fputs(
        "{IDLE} is a pause in the typing: the keys between two pauses count as typed\n"
        "ahead.\n",
        stdout);
}

struct Options {
    std::string script, dir, log, keys, cellsOut, screenOut;
    bool headless = false;
};

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "formrun: %s\n", message.c_str());
    std::exit(2);
}

[[noreturn]] void UsageError(const std::string& message) {
    Fail(message + " (see formrun --help)");
}

// An input or output that cannot be used: what it is, and the system's reason.
[[noreturn]] void IoError(const std::string& what, int error) {
    Fail(what + ": " + std::strerror(error));
}

// An empty path stays empty because that is how an option not given is told apart later:
// CheckWritable and WriteDumps skip it, and main opens no log file for it.
std::string Absolute(const std::string& path) {
    return path.empty() ? path : std::filesystem::absolute(path).string();
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument whatever it begins with, and moves i past it so that the loop
        // does not read it again as an option or as the script.
        auto value = [&](std::string& target) {
            if (i + 1 >= argc) UsageError(arg + " needs a value");
            target = argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            PrintUsage();
            std::exit(0);
        } else if (arg == "--version") {
            std::printf("formrun %s\n", kVersion);
            std::exit(0);
        } else if (arg == "--dir") {
            value(options.dir);
        } else if (arg == "--log") {
            value(options.log);
        } else if (arg == "--keys") {
            value(options.keys);
        } else if (arg == "--cells-out") {
            value(options.cellsOut);
        } else if (arg == "--screen-out") {
            value(options.screenOut);
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (!arg.empty() && arg[0] == '-') {
            UsageError("unknown option " + arg);
        } else if (options.script.empty()) {
            options.script = arg;
        } else {
            UsageError("more than one script given");
        }
    }
    if (options.script.empty()) UsageError("no script given");
    // These two checks make --headless and --keys come together or not at all, so main can choose
    // the backend by headless alone and count on a keys path being there.
    if (options.headless && options.keys.empty()) UsageError("--headless needs --keys FILE");
    if (!options.headless && !options.keys.empty()) UsageError("--keys goes with --headless");
    // Every path is taken from where formrun was started, before it moves to DIR.
    for (std::string* path :
         {&options.script, &options.log, &options.keys, &options.cellsOut, &options.screenOut})
        *path = Absolute(*path);
    return options;
}

std::string ReadInput(const char* what, const std::string& path) {
    std::string text;
    // ReadHostFile gives back an error number, with 0 for success, so the text is returned only
    // after a whole read; any other result ends the program in IoError.
    if (const int error = platform::ReadHostFile(path.c_str(), text); error != 0)
        IoError(std::string("cannot read ") + what + " " + path, error);
    return text;
}

// An output is tried before anything runs, so that a run is not spent on
// dumps that could never be written. The file is made if it is not there; a
// FIFO is left alone, since opening it would wait for, then end, its reader.
void CheckWritable(const char* what, const std::string& path) {
    struct stat status {};
    if (path.empty() || (::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode))) return;
    // There is no O_TRUNC here, so a dump left by an earlier run keeps its contents until
    // WriteDumps replaces it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) IoError(std::string("cannot write ") + what + " " + path, errno);
    ::close(fd);
}

// What the end of a run needs, kept together so that it can be reached from a callback. A null log
// means that nothing is logged, and backend must be set before Finish is called, since WriteDumps
// reads its console.
struct Run {
    Options options;
    std::unique_ptr<platform::Backend> backend;
    std::FILE* log = nullptr;
};

// Points to the Run in main. OnKeysUsedUp needs it because it is registered with a null context.
Run* g_run = nullptr;

// Each failed dump is named with its reason; false when one failed.
bool WriteDumps(Run& run) {
    const platform::Console& console = run.backend->console();
    struct Dump {
        const char* what;
        const std::string& path;
        bool (*write)(const platform::Console&, const char*);
    };
    bool ok = true;
    for (const Dump& dump :
         {Dump{"cells dump", run.options.cellsOut, platform::WriteCellsDump},
          Dump{"screen dump", run.options.screenOut, platform::WriteScreenDump}}) {
        if (dump.path.empty()) continue;
        // Cleared so that the message cannot show the reason of some earlier, unrelated error. A
        // writer that fails without setting errno is reported as EIO. The loop goes on after a
        // failure, so the second dump is still tried.
        errno = 0;
        if (dump.write(console, dump.path.c_str())) continue;
        std::fprintf(stderr, "formrun: cannot write %s %s: %s\n", dump.what, dump.path.c_str(),
                     std::strerror(errno != 0 ? errno : EIO));
        ok = false;
    }
    return ok;
}

// The log is flushed after every line; a write that failed shows at its close.
bool CloseLog(Run& run) {
    if (run.log == nullptr) return true;
    // Asked before the close, because the stream may not be used after fclose. A failed write
    // earlier in the run thus counts even if the close itself succeeds; errno is then still 0 and
    // EIO is reported.
    const bool failed = std::ferror(run.log) != 0;
    errno = 0;
    // Standard output is only flushed, since it was not opened here and stays usable for the rest
    // of the process.
    const bool closed = (run.log == stdout ? std::fflush(run.log) : std::fclose(run.log)) == 0;
    const int error = errno != 0 ? errno : EIO;
    // From here on LogLine writes nothing, and a second call returns true without closing the
    // stream again.
    run.log = nullptr;
    if (!failed && closed) return true;
    std::fprintf(stderr, "formrun: cannot write log %s: %s\n",
                 run.options.log.empty() ? "(standard output)" : run.options.log.c_str(),
                 std::strerror(error));
    return false;
}

// The end of every run, with its exit status: 2 when an output could not be
// written.
int Finish(Run& run, int status) {
    // Both results are taken before they are combined, so a log that failed does not keep the
    // dumps from being written. A failed output also replaces status 3 with 2.
    const bool logged = CloseLog(run);
    const bool dumped = WriteDumps(run);
    return logged && dumped ? status : 2;
}

void OnKeysUsedUp(void*) {
    // Called while a command is still waiting for a key, so that command gets no log line, but the
    // dumps show the screen as it stood. std::exit does not unwind main, so the Run there and its
    // backend are still alive for Finish.
    std::exit(g_run == nullptr ? 3 : Finish(*g_run, 3));
}

// The buffer as the runtime left it, kept before SendCommand decodes it.
std::uint8_t g_lastReply[runtime::kReplyBufferSize];

void KeepReply(void*, const std::uint8_t* buffer, std::size_t size) {
    // The smaller size bounds the copy: a larger buffer is cut to what g_lastReply holds, and a
    // smaller one is not read past its end.
    std::memcpy(g_lastReply, buffer, std::min(size, sizeof g_lastReply));
}

void LogLine(Run& run, const std::uint8_t* buffer, std::size_t size, runtime::ReplyRecord& record,
             std::string_view sent) {
    if (run.log == nullptr) return;
    std::string line = formrun::FormatLogLine(buffer, size, record, sent);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), run.log);
    // Hands the line to the system at once, so the lines before a command that hangs or crashes
    // can still be read. Write errors are not looked at here; they stay in the stream's error flag
    // for CloseLog.
    std::fflush(run.log);
}

void RunLine(Run& run, const formrun::ScriptLine& line, runtime::ReplyRecord& record) {
    if (!line.direct) {
        // SendCommand takes a C string: a \x00 in the line ends what it sends.
        const std::string_view sent(line.bytes.c_str());
        runtime::SendCommand(record, line.bytes.c_str());
        LogLine(run, g_lastReply, sizeof g_lastReply, record, sent);
        return;
    }
    std::uint8_t buffer[512] = {};
    // Leaves one byte for the end mark. A line of 600 bytes is cut to 511, with the mark at index
    // 511, and the log shows the same 511 bytes as sent.
    const std::size_t length = std::min(line.bytes.size(), sizeof buffer - 1);
    std::memcpy(buffer, line.bytes.data(), length);
    buffer[length] = runtime::kEndMark;
    runtime::ExecuteCommand(buffer, sizeof buffer);
    std::uint8_t logged[sizeof buffer];
    std::memcpy(logged, buffer, sizeof buffer);
    // DecodeReply works on the record's own buffer, so the reply is put there first, as far as
    // that buffer reaches. The log line is still given all 512 bytes.
    std::memcpy(record.CommandBuffer, buffer, sizeof record.CommandBuffer);
    runtime::DecodeReply(record);
    LogLine(run, logged, sizeof logged, record, std::string_view(line.bytes).substr(0, length));
}

}  // namespace

int main(int argc, char** argv) {
    // Declared before the runtime and its binding, and so destroyed after them: the runtime is
    // built on the backend's platform, which must outlive it.
    Run run;
    run.options = ParseOptions(argc, argv);
    g_run = &run;

    const std::vector<formrun::ScriptLine> lines =
        formrun::ParseScript(ReadInput("script", run.options.script));
    // Checked for the whole script before anything is opened or sent, so a line that is too long
    // near the end does not leave a run half done.
    if (const formrun::ScriptLine* line = formrun::FirstOverlongLine(lines)) {
        Fail(run.options.script + ":" + std::to_string(line->number) + ": the line has " +
             std::to_string(line->bytes.size()) +
             " characters; SendCommand sends at most 109 (begin it with '!' to pass it to the "
             "runtime directly)");
    }

    std::string error;
    if (run.options.headless) {
        std::unique_ptr<platform::HeadlessBackend> headless =
            platform::HeadlessBackend::Make(ReadInput("keys file", run.options.keys), error);
        if (headless == nullptr) UsageError(run.options.keys + ": " + error);
        // Registered while the pointer still has its headless type, as the move into run.backend
        // leaves only the Backend interface.
        headless->onKeysUsedUp(OnKeysUsedUp, nullptr);
        run.backend = std::move(headless);
    }
    CheckWritable("cells dump", run.options.cellsOut);
    CheckWritable("screen dump", run.options.screenOut);
    // An interactive run without --log keeps run.log null, because standard output is then the
    // terminal that shows the forms.
    if (!run.options.log.empty()) {
        run.log = std::fopen(run.options.log.c_str(), "w");
        if (run.log == nullptr) IoError("cannot write log " + run.options.log, errno);
    } else if (run.options.headless) {
        run.log = stdout;
    }
    // The files named by options are already absolute, so only what the commands themselves open
    // is affected by the move.
    if (!run.options.dir.empty() && ::chdir(run.options.dir.c_str()) != 0)
        IoError("cannot work in directory " + run.options.dir, errno);
    if (!run.options.headless) {
        run.backend = platform::TerminalBackend::Make({}, error);
        if (run.backend == nullptr) UsageError(error + "; use --headless --keys FILE");
    }

    runtime::FormRuntime runtime(run.backend->platform());
    runtime::RuntimeBinding binding(runtime);
    // Must come before the first line is sent, since RunLine logs ordinary lines from what
    // KeepReply stored.
    runtime::ObserveReplies(KeepReply, nullptr);
    runtime::ReplyRecord record;
    for (const formrun::ScriptLine& line : lines) RunLine(run, line, record);

    if (!run.options.headless) {
        // Let the screen be seen before the terminal is given back.
        run.backend->console().present();
        run.backend->keyboard().readKey();
    }
    return Finish(run, 0);
}
