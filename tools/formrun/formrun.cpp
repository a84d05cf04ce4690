// formrun: sends each line of a script to the form runtime and logs the
// replies; a bench for the runtime and for form designers.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/backend.h"
#include "platform/screen_dump.h"
#include "runtime/channel/form_runtime.h"
#include "runtime/client/runtime_session.h"
#include "runtime/client/send_command.h"
#include "tools/formrun/reply_log.h"
#include "tools/formrun/script.h"

namespace {

using namespace wrench;

constexpr const char* kUsage =
    "usage: formrun SCRIPT [--dir DIR] [--log FILE] [--headless --keys FILE]\n"
    "               [--cells-out FILE] [--screen-out FILE]\n"
    "Sends each line of SCRIPT to the form runtime as one command and logs the\n"
    "buffer and the decoded reply of each (to FILE, or to standard output when\n"
    "headless). Lines starting with '!' go to the runtime directly in a 512-byte\n"
    "buffer. Works in DIR (default: the current directory).\n"
    "A keys file types each of its characters as one key; newlines are ignored,\n"
    "{{ is a brace and {NAME} a named key, NAME being one of:\n";

// The usage, then the key names a keys file knows, as lines that fit the
// terminal.
void PrintUsage() {
    constexpr std::size_t kWidth = 78;
    std::fputs(kUsage, stdout);
    std::string line;
    std::istringstream names(platform::Backend::KeysFileNames());
    for (std::string name; names >> name;) {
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

[[noreturn]] void UsageError(const std::string& message) {
    std::fprintf(stderr, "formrun: %s (see formrun --help)\n", message.c_str());
    std::exit(2);
}

std::string Absolute(const std::string& path) {
    return path.empty() ? path : std::filesystem::absolute(path).string();
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& target) {
            if (i + 1 >= argc) UsageError(arg + " needs a value");
            target = argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            PrintUsage();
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
    if (options.headless && options.keys.empty()) UsageError("--headless needs --keys FILE");
    if (!options.headless && !options.keys.empty()) UsageError("--keys goes with --headless");
    // Every path is taken from where formrun was started, before it moves to DIR.
    for (std::string* path :
         {&options.script, &options.log, &options.keys, &options.cellsOut, &options.screenOut})
        *path = Absolute(*path);
    return options;
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

struct Run {
    Options options;
    std::unique_ptr<platform::Backend> backend;
    std::FILE* log = nullptr;
};

Run* g_run = nullptr;

void WriteDumps(Run& run) {
    platform::Console& console = run.backend->console();
    if (!run.options.cellsOut.empty() &&
        !platform::WriteCellsDump(console, run.options.cellsOut.c_str()))
        std::fprintf(stderr, "formrun: cannot write %s\n", run.options.cellsOut.c_str());
    if (!run.options.screenOut.empty() &&
        !platform::WriteScreenDump(console, run.options.screenOut.c_str()))
        std::fprintf(stderr, "formrun: cannot write %s\n", run.options.screenOut.c_str());
}

void OnKeysUsedUp(void*) {
    if (g_run != nullptr) {
        if (g_run->log != nullptr) std::fflush(g_run->log);
        WriteDumps(*g_run);
    }
    std::exit(3);
}

// The buffer as the runtime left it, kept before SendCommand decodes it.
std::uint8_t g_lastReply[runtime::kReplyBufferSize];

void KeepReply(void*, const std::uint8_t* buffer, std::size_t size) {
    std::memcpy(g_lastReply, buffer, std::min(size, sizeof g_lastReply));
}

void LogLine(Run& run, const std::uint8_t* buffer, std::size_t size, runtime::ReplyRecord& record) {
    if (run.log == nullptr) return;
    std::string line = formrun::FormatLogLine(buffer, size, record);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), run.log);
    std::fflush(run.log);
}

void RunLine(Run& run, const formrun::ScriptLine& line, runtime::ReplyRecord& record) {
    if (!line.direct) {
        runtime::SendCommand(record, line.bytes.c_str());
        LogLine(run, g_lastReply, sizeof g_lastReply, record);
        return;
    }
    std::uint8_t buffer[512] = {};
    const std::size_t length = std::min(line.bytes.size(), sizeof buffer - 1);
    std::memcpy(buffer, line.bytes.data(), length);
    buffer[length] = runtime::kEndMark;
    runtime::ExecuteCommand(buffer, sizeof buffer);
    std::uint8_t logged[sizeof buffer];
    std::memcpy(logged, buffer, sizeof buffer);
    std::memcpy(record.CommandBuffer, buffer, sizeof record.CommandBuffer);
    runtime::DecodeReply(record);
    LogLine(run, logged, sizeof logged, record);
}

}  // namespace

int main(int argc, char** argv) {
    Run run;
    run.options = ParseOptions(argc, argv);
    g_run = &run;

    std::string scriptText;
    if (!ReadFile(run.options.script, scriptText))
        UsageError("cannot read script " + run.options.script);
    const std::vector<formrun::ScriptLine> lines = formrun::ParseScript(scriptText);

    if (!run.options.log.empty()) {
        run.log = std::fopen(run.options.log.c_str(), "w");
        if (run.log == nullptr) UsageError("cannot write log " + run.options.log);
    } else if (run.options.headless) {
        run.log = stdout;
    }

    std::string error;
    if (run.options.headless) {
        std::string keysText;
        if (!ReadFile(run.options.keys, keysText))
            UsageError("cannot read keys file " + run.options.keys);
        run.backend = platform::Backend::Headless(keysText, error);
        if (run.backend == nullptr) UsageError(run.options.keys + ": " + error);
        run.backend->onKeysUsedUp(OnKeysUsedUp, nullptr);
    }
    if (!run.options.dir.empty() && ::chdir(run.options.dir.c_str()) != 0)
        UsageError("cannot work in directory " + run.options.dir);
    if (!run.options.headless) {
        run.backend = platform::Backend::Terminal({}, error);
        if (run.backend == nullptr) UsageError(error + "; use --headless --keys FILE");
    }

    runtime::FormRuntime runtime(run.backend->platform());
    runtime::RuntimeBinding binding(runtime);
    runtime::ObserveReplies(KeepReply, nullptr);
    runtime::ReplyRecord record;
    for (const formrun::ScriptLine& line : lines) RunLine(run, line, record);

    if (!run.options.headless) {
        // Let the screen be seen before the terminal is given back.
        run.backend->console().present();
        run.backend->keyboard().readKey();
    }
    WriteDumps(run);
    if (run.log != nullptr && run.log != stdout) std::fclose(run.log);
    return 0;
}
