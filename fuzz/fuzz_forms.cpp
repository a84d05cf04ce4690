// SPDX-License-Identifier: Apache-2.0
// Any bytes as a form file for "USE", "MERG" and "OPEN" (placed and not, in
// both navigation orders), and as a form library for "LIBR" and for "MEMO"
// (read into a library memory that the library fits or does not), followed
// by "USE", "MERG" and "OPEN" of the names its directory holds. Nothing may
// crash or touch memory outside a buffer; after every command the variable
// table must be well-formed and agree with the window stack and its save
// files, no interrupt handler may be left installed, and once the library is
// closed no file may be left open.
//
// Input: the whole of it is the file; bit 0 of its first byte switches
// vertical navigation on, bit 1 makes the library memory small.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/endless_keyboard.h"
#include "platform/headless/headless_platform.h"
#include "runtime/channel/form_runtime.h"
#include "runtime/client/send_command.h"

namespace {

using namespace wrench;

using EndlessKeyboard = fuzzing::EndlessKeyboard<5>;

void WriteFile(const char* name, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

int LowestFreeDescriptor() {
    const int fd = dup(0);
    close(fd);
    return fd;
}

using Headless = platform::BasicHeadlessPlatform<EndlessKeyboard>;

constexpr int kScreenBytes = 4000;

void Send(runtime::FormRuntime& runtime, Headless& headless, const std::string& command) {
    std::uint8_t buffer[runtime::kReplyBufferSize] = {};
    const std::size_t length = std::min<std::size_t>(command.size(), sizeof buffer - 1);
    std::copy_n(command.begin(), length, buffer);
    buffer[length] = runtime::kEndMark;
    runtime.execute(buffer, sizeof buffer);
    if (!runtime.variables().wellFormed()) std::abort();
    if (!runtime.windows().consistent(runtime.variables(), headless.files, kScreenBytes))
        std::abort();
    const platform::Interrupts& interrupts = headless.interrupts;
    if (interrupts.criticalErrorHandler() != nullptr || interrupts.breakHandler() != nullptr)
        std::abort();
}

// The names the first directory entries hold, as a command can give them.
std::string MemberName(const std::uint8_t* data, std::size_t size, int entry) {
    const std::size_t at = 6 + 14 * static_cast<std::size_t>(entry);
    std::string name;
    for (std::size_t i = at; i < at + 12 && i < size && data[i] != 0; ++i) {
        const std::uint8_t c = data[i];
        if (c <= ' ' || c == ',' || c >= 0x7F) return {};
        name.push_back(static_cast<char>(c));
    }
    return name;
}

}  // namespace

// The runtime folds file names to capitals, so the commands name the files
// relative to a scratch directory that each input enters and leaves again;
// the fuzzer's own files stay where it was started.
namespace {
const std::string g_form = "FUZZ.AID";
const std::string g_library = "FUZZ.LBR";
std::string g_directory;
char g_started[4096];

// The window save files the "OPEN"s of an input write.
void RemoveSaveFiles() {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string name = g_directory + "/WIN-" + letter + ".$HS";
        unlink(name.c_str());
    }
}

void RemoveFiles() {
    const std::string form = g_directory + "/" + g_form;
    const std::string library = g_directory + "/" + g_library;
    unlink(form.c_str());
    unlink(library.c_str());
    RemoveSaveFiles();
    rmdir(g_directory.c_str());
}

void EnterScratch() {
    if (getcwd(g_started, sizeof g_started) == nullptr || chdir(g_directory.c_str()) != 0)
        std::abort();
}

void LeaveScratch() {
    if (chdir(g_started) != 0) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_directory = "/tmp/wrench-fuzz-forms-" + std::to_string(getpid());
    if (mkdir(g_directory.c_str(), 0700) != 0 && errno != EEXIST) std::abort();
    std::atexit(RemoveFiles);
    return 0;
}

namespace {

// "OPEN" of a form over the base form, then back.
void OpenAndClose(runtime::FormRuntime& runtime, Headless& headless, const std::string& form) {
    Send(runtime, headless, "OPEN," + form);
    Send(runtime, headless, "CLOS");
}

// Every way a form of the library is loaded.
void LoadMembers(runtime::FormRuntime& runtime, Headless& headless, const std::uint8_t* data,
                 std::size_t size) {
    for (int entry = 0; entry < 4; ++entry) {
        const std::string name = MemberName(data, size, entry);
        if (name.empty()) continue;
        Send(runtime, headless, "USE," + name + ",RC");
        Send(runtime, headless, "MERG," + name + ",RC");
        OpenAndClose(runtime, headless, name + ",RC");
    }
}

// The library memory: big enough for any library, or for a small one only.
std::uint8_t g_memory[runtime::kMaxLibrarySize];
constexpr std::size_t kSmallMemory = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnterScratch();
    RemoveSaveFiles();
    const int freeBefore = LowestFreeDescriptor();
    Headless headless;
    {
        runtime::FormRuntime runtime(headless.platform());
        const std::uint8_t options = size > 0 ? data[0] : 0;
        runtime.library().reserveMemory(g_memory,
                                        (options & 2) != 0 ? kSmallMemory : sizeof g_memory);
        if ((options & 1) != 0) Send(runtime, headless, "VERT");

        WriteFile(g_form.c_str(), data, size);
        for (const char* arguments : {"", ",RC", ",3,7", ",25,80,RC", ",1,1"}) {
            Send(runtime, headless, "USE," + g_form + arguments);
            Send(runtime, headless, "MERG," + g_form + arguments);
            OpenAndClose(runtime, headless, g_form + arguments);
        }

        WriteFile(g_library.c_str(), data, size);
        Send(runtime, headless, "LIBR," + g_library + ",RC");
        LoadMembers(runtime, headless, data, size);
        Send(runtime, headless, "USE," + g_form + ",RC");
        Send(runtime, headless, "LIBR");
        if (runtime.library().fileOpen()) std::abort();

        // Read into memory, the library is looked in before any file.
        Send(runtime, headless, "MEMO," + g_library + ",RC");
        if (runtime.library().fileOpen()) std::abort();
        LoadMembers(runtime, headless, data, size);
        Send(runtime, headless, "USE," + g_form + ",RC");
    }
    if (LowestFreeDescriptor() != freeBefore) std::abort();
    LeaveScratch();
    return 0;
}
