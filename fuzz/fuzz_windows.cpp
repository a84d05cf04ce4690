// SPDX-License-Identifier: Apache-2.0
// Random sequences of the window and menu commands ("OPEN", "CLOS", "USE",
// "MERG", "SAVE", "REST", "MENU", "XMEN", "ZMEN", "YMEN", "OMEN", "IMEN",
// "VERT", "VERT,N", "LIBR" and "MEMO") with random keys, random disk faults
// and save files changed behind the runtime's back, in a scratch directory
// of forms. Nothing may crash; after every command the window stack, its
// save files and the variable table must agree (the variable table alone
// once a save file was changed, until "USE" starts afresh), no interrupt
// handler may be left installed, and the directory may hold nothing but the
// forms and the save files "WIN-A.$HS" to "WIN-Y.$HS"; a "CLOS" that needs a
// save file that was cut short or removed must drop every level; after each
// sequence no file stays open but a library forgotten under a fault.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless/headless_console.h"
#include "platform/headless/recording_sound.h"
#include "runtime/channel/form_runtime.h"
#include "runtime/client/send_command.h"
#include "runtime/screen/form_format.h"
#include "runtime/screen/window_stack.h"

namespace {

using namespace wrench;

constexpr int kScreenBytes = 4000;
constexpr int kMaxCommands = 300;

// The keys typed so far; when they run out every read is Enter, so that each
// menu and each prompt ends.
class QueueKeyboard final : public platform::Keyboard {
  public:
    platform::RawKey readKey() override {
        if (keys.empty()) return {platform::RawKey::Kind::Key, {13, platform::scan::kEnter}};
        const platform::KeyEvent key = keys.front();
        keys.pop_front();
        return {platform::RawKey::Kind::Key, key};
    }
    bool keyAvailable() override { return !keys.empty(); }

    std::deque<platform::KeyEvent> keys;
};

// One armed fault: the nth operation of its kind fails with its errno.
class OneFault final : public platform::FaultPlan {
  public:
    int faultFor(platform::FileOp asked) override {
        if (!armed || asked != op || --nth > 0) return 0;
        armed = false;
        return error;
    }
    bool armed = false;
    platform::FileOp op = platform::FileOp::Read;
    int nth = 1;
    int error = 0;
};

// ---- the scratch directory and its forms ----------------------------------

std::string g_directory;
int g_home = -1;  // where the fuzzer was started; its own paths are relative to it
std::set<std::string> g_fixtures;

[[noreturn]] void Fail(const char* why) {
    if (g_home >= 0 && fchdir(g_home) != 0) std::perror("fchdir");
    std::fprintf(stderr, "fuzz_windows: %s\n", why);
    std::abort();
}

void WriteFixture(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen((g_directory + "/" + name).c_str(), "wb");
    if (file == nullptr) Fail("cannot write a fixture");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    g_fixtures.insert(name);
}

struct FieldPlan {
    const char* name;
    int row, column, length;
    const char* help;
};

// A form of width x height at (row, column) from 1; items > 0 puts that many
// menu items, one a row, between character-0 markers.
std::vector<std::uint8_t> Form(int type, int row, int column, int width, int height, int items,
                               const std::vector<FieldPlan>& fields, int extraEntries = 0) {
    std::vector<platform::ScreenCell> cells;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            std::uint8_t character = static_cast<std::uint8_t>('a' + (r + c) % 26);
            if (r < items && (c == 1 || c == 12)) character = 0;
            if (r < items && c == 2) character = static_cast<std::uint8_t>('1' + r);
            cells.push_back({character, static_cast<std::uint8_t>(0x17 + r % 3)});
        }
    }
    const int headerLength = runtime::HeaderLength(static_cast<std::uint8_t>(type));
    std::vector<std::uint8_t> form(runtime::kFormReadLimit + 64, 0);
    const runtime::ImageEncoding image =
        runtime::EncodeImage(cells.data(), width, height, form.data() + headerLength,
                             static_cast<int>(form.size()) - headerLength);
    runtime::FormHeader header;
    header.type = static_cast<std::uint8_t>(type);
    header.position = static_cast<std::uint16_t>(2 * ((row - 1) * 80 + column - 1));
    header.width = static_cast<std::uint8_t>(width);
    header.height = static_cast<std::uint8_t>(height);
    header.imageExtent = static_cast<std::uint16_t>(headerLength + image.length);
    runtime::EncodeFormHeader(header, form.data());
    if (type != 3) {
        form.resize(static_cast<std::size_t>(headerLength + image.length));
        form.resize(std::max<std::size_t>(form.size(), 31), 0);
        return form;
    }
    form.resize(static_cast<std::size_t>(runtime::EntriesOffset(header.imageExtent)), 0);
    auto add = [&](const runtime::FieldEntry& field, const char* help) {
        std::uint8_t entries[6 * runtime::kVariableEntryLength] = {};
        runtime::EncodeFieldEntry(field, entries);
        int count = 1;
        if (help != nullptr) {
            runtime::EncodeHelpText(help, entries + runtime::kVariableEntryLength);
            count += runtime::HelpEntriesFor(static_cast<int>(std::strlen(help)));
        }
        form.insert(form.end(), entries, entries + count * runtime::kVariableEntryLength);
    };
    for (const FieldPlan& plan : fields) {
        runtime::FieldEntry field;
        std::memcpy(field.name, plan.name, std::strlen(plan.name));
        field.row = static_cast<std::uint8_t>(plan.row);
        field.column = static_cast<std::uint8_t>(plan.column);
        field.length = static_cast<std::uint8_t>(plan.length);
        add(field, plan.help);
    }
    for (int i = 0; i < extraEntries; ++i) {
        runtime::FieldEntry field;
        const std::string name = "X" + std::to_string(i);
        std::memcpy(field.name, name.data(), name.size());
        add(field, nullptr);
    }
    form.push_back(0);
    return form;
}

std::vector<std::uint8_t> LibraryOf(const char* member, const std::vector<std::uint8_t>& form) {
    std::vector<std::uint8_t> library(48, 0);
    std::memcpy(library.data(), runtime::kLibraryMagic, sizeof runtime::kLibraryMagic);
    runtime::EncodeDirectoryEntry(member, 3, library.data() + runtime::kDirectoryStart);
    library.insert(library.end(), form.begin(), form.end());
    return library;
}

void WriteFixtures() {
    const std::vector<FieldPlan> baseFields = {
        {"NAME", 3, 20, 20, "The name"}, {"CITY", 4, 20, 15, "*"}, {"CODE", 5, 20, 5, nullptr}};
    const std::vector<FieldPlan> windowFields = {{"WNAME", 7, 25, 10, "A window field"},
                                                 {"WCODE", 8, 25, 4, nullptr}};
    WriteFixture("BASE.AID", Form(3, 1, 1, 80, 24, 6, baseFields));
    const std::vector<std::uint8_t> window = Form(3, 5, 20, 30, 8, 4, windowFields);
    WriteFixture("WIN.AID", window);
    WriteFixture("MENU.AID", Form(1, 10, 10, 20, 6, 5, {}));
    WriteFixture("BIG.AID", Form(3, 1, 1, 10, 2, 0, {}, runtime::kMaxEntriesPerForm));
    WriteFixture("HALF.AID", Form(3, 2, 2, 10, 2, 0, {}, 100));
    std::vector<std::uint8_t> bad(40, 0x5A);
    bad[0] = 4;
    WriteFixture("BAD.AID", bad);
    WriteFixture("FORMS.LBR", LibraryOf("LWIN.AID", window));
}

void RemoveSaveFiles() {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string name = g_directory + "/WIN-" + letter + ".$HS";
        unlink(name.c_str());
    }
}

void RemoveAll() {
    RemoveSaveFiles();
    for (const std::string& name : g_fixtures) unlink((g_directory + "/" + name).c_str());
    rmdir(g_directory.c_str());
}

bool IsSaveFileName(const char* name) {
    return std::strlen(name) == 9 && std::strncmp(name, "WIN-", 4) == 0 && name[4] >= 'A' &&
           name[4] <= 'Y' && std::strcmp(name + 5, ".$HS") == 0;
}

// Only the forms and the save files: nothing else is written.
void CheckDirectory() {
    DIR* directory = opendir(".");
    if (directory == nullptr) Fail("cannot list the scratch directory");
    while (const dirent* entry = readdir(directory)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (g_fixtures.count(name) == 0 && !IsSaveFileName(name)) {
            closedir(directory);
            Fail("a file other than a save file was written");
        }
    }
    closedir(directory);
}

int LowestFreeDescriptor() {
    const int fd = dup(0);
    close(fd);
    return fd;
}

// Room for the whole of FORMS.LBR, for "MEMO".
std::uint8_t g_memory[4096];

// ---- the commands ---------------------------------------------------------

class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr const char* kForms[] = {"BASE.AID", "WIN.AID", "MENU.AID", "BIG.AID",
                                  "HALF.AID", "BAD.AID", "NONE.AID", "LWIN.AID"};

std::string FormArguments(Bytes& in) {
    const std::uint8_t choice = in.next();
    std::string arguments = kForms[choice % std::size(kForms)];
    if ((choice & 0x10) != 0)
        arguments += "," + std::to_string(in.next() % 27) + "," + std::to_string(in.next() % 82);
    if ((choice & 0x20) != 0) arguments += ",RC";
    return arguments;
}

std::string MenuArguments(Bytes& in) {
    const std::uint8_t choice = in.next();
    std::string arguments;
    if ((choice & 0x01) != 0) arguments += ",+";
    if ((choice & 0x02) != 0) arguments += ",-";
    arguments += "," + std::to_string((choice >> 2) % 9);
    if ((choice & 0x40) != 0) arguments += ",RC";
    if ((choice & 0x80) != 0) arguments += "+";
    return arguments;
}

constexpr std::uint8_t kScans[] = {platform::scan::kUp,   platform::scan::kDown,
                                   platform::scan::kLeft, platform::scan::kRight,
                                   platform::scan::kHome, platform::scan::kEnd};

void TypeKeys(Bytes& in, QueueKeyboard& keyboard) {
    const int count = in.next() % 8;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t b = in.next();
        if (b >= 0xF0) {
            keyboard.keys.push_back({0, kScans[b % std::size(kScans)]});
        } else {
            keyboard.keys.push_back({b, 0});
        }
    }
}

// A failed close keeps its descriptor in the fault seam, so closing is
// never made to fail here.
constexpr platform::FileOp kFaultOps[] = {platform::FileOp::Open,   platform::FileOp::Create,
                                          platform::FileOp::Read,   platform::FileOp::Write,
                                          platform::FileOp::Remove, platform::FileOp::Seek};
constexpr int kFaultErrors[] = {ENOENT, EMFILE, EIO, ENOMEDIUM, EACCES};

void ArmFault(Bytes& in, OneFault& fault) {
    fault.armed = true;
    fault.op = kFaultOps[in.next() % std::size(kFaultOps)];
    fault.error = kFaultErrors[in.next() % std::size(kFaultErrors)];
    fault.nth = 1 + in.next() % 3;
}

// What was done to the save files behind the runtime's back.
struct Tampering {
    bool changed = false;      // some save file of the stack was changed
    std::set<int> unreadable;  // the counts whose save file was removed
};

std::vector<std::uint8_t> ReadAll(const char* name) {
    std::vector<std::uint8_t> bytes;
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return bytes;
    std::uint8_t buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return bytes;
}

void WriteAll(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) Fail("cannot change a save file");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

int Word(Bytes& in) {
    const int high = in.next();
    return high << 8 | in.next();
}

// Changes the save file of one of the levels the stack keeps on disk: cut
// short, removed, a byte flipped, a word of its layout (the block's address
// and length, the field position, the zero behind it) overwritten, or bytes
// added at its end.
void TamperWithSaveFile(Bytes& in, const runtime::WindowStack& windows, Tampering& tampering) {
    const int levels = windows.levels();
    if (levels < 2) return;
    const int count = 2 + in.next() % (levels - 1);
    const runtime::WindowFileName name = runtime::WindowFileFor(count);
    std::vector<std::uint8_t> bytes = ReadAll(name.text);
    if (bytes.size() < 4) return;
    switch (in.next() % 5) {
        case 0:
            // A cut file may still hold every byte the runtime reads back
            // (it reads the length the level below needs, not the whole
            // file), so a cut only counts as changed; the table must stay
            // well-formed whatever comes back.
            bytes.resize(bytes.size() * in.next() / 256);
            break;
        case 1:
            unlink(name.text);
            tampering.unreadable.insert(count);
            tampering.changed = true;
            return;
        case 2:
            bytes[static_cast<std::size_t>(Word(in)) % bytes.size()] ^=
                static_cast<std::uint8_t>(in.next() | 1);
            break;
        case 3: {
            const int blockLength = bytes[2] | bytes[3] << 8;
            const int places[] = {0, 2, blockLength, blockLength + 2};
            const auto at = static_cast<std::size_t>(places[in.next() % 4]);
            const int value = Word(in);
            if (at + 1 < bytes.size()) {
                bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
                bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
            }
            break;
        }
        default:
            bytes.insert(bytes.end(), 1 + in.next() % 16, in.next());
            break;
    }
    WriteAll(name.text, bytes);
    tampering.changed = true;
}

// The next command of the sequence; empty when the byte armed a fault, typed
// keys or changed a save file.
std::string NextCommand(Bytes& in, QueueKeyboard& keyboard, OneFault& fault,
                        const runtime::WindowStack& windows, Tampering& tampering) {
    switch (in.next() % 20) {
        case 0:
        case 1:
            return "OPEN," + FormArguments(in);
        case 2:
        case 3:
            return "CLOS";
        case 4:
            return "USE," + FormArguments(in);
        case 5:
            return "MERG," + FormArguments(in);
        case 6:
            return "SAVE";
        case 7:
            return "REST";
        case 8:
            return "MENU" + MenuArguments(in);
        case 9:
            return "XMEN" + MenuArguments(in);
        case 10:
            return "ZMEN" + MenuArguments(in);
        case 11:
            return "YMEN";
        case 12:
            return "OMEN," + std::to_string(in.next() % 12);
        case 13:
            return "IMEN";
        case 14:
            TypeKeys(in, keyboard);
            return {};
        case 15:
            ArmFault(in, fault);
            return {};
        case 16:
            return (in.next() & 1) != 0 ? "VERT" : "VERT,N";
        case 18:
            return (in.next() & 1) != 0 ? "LIBR,FORMS.LBR,RC" : "LIBR";
        case 19:
            return (in.next() & 1) != 0 ? "MEMO,FORMS.LBR,RC" : "MEMO,NONE.LBR,RC";
        case 17:
            TamperWithSaveFile(in, windows, tampering);
            return {};
        default:
            return {};
    }
}

void Send(runtime::FormRuntime& runtime, const std::string& command) {
    std::uint8_t buffer[runtime::kReplyBufferSize] = {};
    const std::size_t length = std::min<std::size_t>(command.size(), sizeof buffer - 1);
    std::memcpy(buffer, command.data(), length);
    buffer[length] = runtime::kEndMark;
    runtime.execute(buffer, sizeof buffer);
}

void CheckAfterCommand(runtime::FormRuntime& runtime, platform::Files& files,
                       platform::Interrupts& interrupts, OneFault& fault, bool tampered) {
    files.setFaultPlan(nullptr);
    if (!runtime.variables().wellFormed()) Fail("the variable table is not well-formed");
    if (!tampered && !runtime.windows().consistent(runtime.variables(), files, kScreenBytes))
        Fail("the window stack, its files and the table disagree");
    files.setFaultPlan(&fault);
    if (interrupts.criticalErrorHandler() != nullptr || interrupts.breakHandler() != nullptr)
        Fail("an interrupt handler was left installed");
    CheckDirectory();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/wrench-fuzz-windows-XXXXXX";
    if (mkdtemp(pattern) == nullptr) Fail("no scratch directory");
    g_directory = pattern;
    g_home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_home < 0) Fail("cannot keep the starting directory");
    WriteFixtures();
    std::atexit(RemoveAll);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (chdir(g_directory.c_str()) != 0) Fail("cannot enter the scratch directory");
    RemoveSaveFiles();
    const int freeBefore = LowestFreeDescriptor();
    {
        platform::HeadlessConsole console;
        QueueKeyboard keyboard;
        platform::RecordingSound sound;
        platform::Interrupts interrupts;
        platform::Files files(interrupts);
        OneFault fault;
        runtime::FormRuntime runtime({console, keyboard, sound, files, interrupts});
        Bytes in(data, size);
        runtime.library().reserveMemory(g_memory, sizeof g_memory);
        if ((in.next() & 1) != 0) Send(runtime, "LIBR,FORMS.LBR");
        std::set<int> libraryHandles;
        if (runtime.library().fileOpen()) libraryHandles.insert(runtime.library().fileHandle());
        files.setFaultPlan(&fault);
        Tampering tampering;
        for (int n = 0; n < kMaxCommands && in.more(); ++n) {
            const std::string command =
                NextCommand(in, keyboard, fault, runtime.windows(), tampering);
            if (command.empty()) continue;
            const int levelsBefore = runtime.windows().levels();
            Send(runtime, command);
            // "USE" drops every level: what was changed is gone with them.
            if (command.compare(0, 4, "USE,") == 0) tampering = {};
            const int levels = runtime.windows().levels();
            if (command == "CLOS" && tampering.unreadable.count(levelsBefore) != 0 && levels != 0)
                Fail("a level came back from a save file that was removed");
            // A count above the stack's is written afresh before it is read again.
            tampering.unreadable.erase(tampering.unreadable.upper_bound(levels),
                                       tampering.unreadable.end());
            CheckAfterCommand(runtime, files, interrupts, fault, tampering.changed);
            if (runtime.library().fileOpen()) libraryHandles.insert(runtime.library().fileHandle());
        }
        files.setFaultPlan(nullptr);
        Send(runtime, "LIBR");
        if (runtime.library().fileOpen()) Fail("the library stays open");
        // A library whose check failed under a fault is forgotten without
        // being closed (its handle might be someone else's by then): those
        // handles are not the windows' to account for.
        for (int handle : libraryHandles) {
            if (fcntl(handle, F_GETFD) != -1) close(handle);
        }
    }
    if (LowestFreeDescriptor() != freeBefore) Fail("a file was left open");
    if (fchdir(g_home) != 0) Fail("cannot go back to the starting directory");
    return 0;
}
