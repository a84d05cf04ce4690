// SPDX-License-Identifier: Apache-2.0
// Any bytes as requests, run in a folder that holds the built forms, their
// library and the script fixture forms, so that "USE" finds forms and the
// field, number, editor, menu and window code runs: no end mark, NULs, bytes
// above 0x7F, over-long lines, unknown keywords, arguments cut anywhere,
// keys of every kind. The runtime must neither crash nor touch memory outside
// the buffer; every command must close its frame (no handler left installed)
// and leave the variable table well-formed.
//
// Input: segments split at 0xFF. A segment that starts with 0xFE is keys,
// queued for the commands after it: bytes 00h-1Eh are the named keys, 1Fh is
// Ctrl-Break, 7Fh a pause (the keys up to a pause count as typed ahead), any
// other byte that character. Every other segment is one request, in a buffer
// exactly as long as it (the end mark 01h is the input's to give). Once the
// queued keys are used up, the keyboard types "x" and "1", Esc every 7th key
// and Enter every 11th; after kMostKeyReads reads in one input, or a
// Ctrl-Break the system takes (which ends the program), the input ends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "fuzz/named_keys.h"
#include "platform/headless/headless_platform.h"
#include "runtime/channel/form_runtime.h"

namespace {

using namespace wrench;

constexpr std::uint8_t kSeparator = 0xFF;
constexpr std::uint8_t kKeysMark = 0xFE;
constexpr std::uint8_t kBreakByte = 0x1F;
constexpr std::uint8_t kPauseByte = 0x7F;
constexpr int kMostKeyReads = 1000;
static_assert(fuzzing::kNamedKeyCount == kBreakByte);

// Thrown through the runtime when the input must end in the middle of a
// command: the keys' cap is reached, or the system took a Ctrl-Break.
struct InputEnded {};

class ChannelKeyboard final : public platform::Keyboard {
  public:
    void queue(const std::uint8_t* bytes, std::size_t count) {
        keys_.insert(keys_.end(), bytes, bytes + count);
    }

    platform::RawKey readKey() override {
        if (++reads_ > kMostKeyReads) throw InputEnded{};
        // A blocking read waits through a pause.
        while (next_ < keys_.size() && keys_[next_] == kPauseByte) ++next_;
        if (next_ < keys_.size()) return rawKeyFor(keys_[next_++]);
        return fallback();
    }
    bool keyAvailable() override { return next_ < keys_.size() && keys_[next_] != kPauseByte; }
    void waitExpired() override {
        if (next_ < keys_.size() && keys_[next_] == kPauseByte) ++next_;
    }

  private:
    platform::RawKey rawKeyFor(std::uint8_t byte) const {
        if (byte == kBreakByte) return {platform::RawKey::Kind::Break, {}};
        if (byte < kBreakByte) return {platform::RawKey::Kind::Key, named_[byte]};
        return {platform::RawKey::Kind::Key, {byte, platform::ScanCodeForCharacter(byte)}};
    }
    // Keys that acknowledge errors, end menus and inputs, and now and then
    // give up at a drive-not-ready prompt.
    platform::RawKey fallback() {
        ++fallbacks_;
        if (fallbacks_ % 11 == 0)
            return {platform::RawKey::Kind::Key, {0x0D, platform::scan::kEnter}};
        if (fallbacks_ % 7 == 0)
            return {platform::RawKey::Kind::Key, {0x1B, platform::scan::kEscape}};
        const std::uint8_t c = (fallbacks_ % 2 == 0) ? 'x' : '1';
        return {platform::RawKey::Kind::Key, {c, platform::ScanCodeForCharacter(c)}};
    }

    fuzzing::NamedKeyEvents named_;
    std::vector<std::uint8_t> keys_;
    std::size_t next_ = 0;
    int reads_ = 0;
    unsigned fallbacks_ = 0;
};

// The window save files an input's "OPEN"s leave behind; each input starts
// without them.
void RemoveSaveFiles() {
    char name[] = "WIN-?.$HS";
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        name[4] = letter;
        unlink(name);
    }
}

void CopyForms(const char* from) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(from, error)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() != ".AID" && path.extension() != ".LBR") continue;
        std::filesystem::copy_file(path, path.filename(),
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error) break;
    }
    if (error) {
        std::fprintf(stderr, "fuzz_channel: cannot copy the forms of %s: %s\n", from,
                     error.message().c_str());
        std::abort();
    }
}

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_channel: %s\n", what);
    std::abort();
}

// Through the one entry point, to the runtime bound to it.
void RunRequest(const std::uint8_t* request, std::size_t length) {
    // The buffer is exactly as long as the request: no hidden slack.
    std::vector<std::uint8_t> buffer(request, request + length);
    runtime::ExecuteCommand(buffer.data(), buffer.size());
}

}  // namespace

// The forms go into the folder the fuzzer runs in, its own (test.sh gives
// each target one), where the commands find them by name.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CopyForms(WRENCH_FUZZ_BUILT_FORMS);
    CopyForms(WRENCH_FUZZ_FIXTURE_FORMS);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RemoveSaveFiles();
    platform::BasicHeadlessPlatform<ChannelKeyboard> headless;
    platform::Interrupts& interrupts = headless.interrupts;
    // Ctrl-Break while the system checks for it ends the program.
    interrupts.setDefaultBreakAction([] { throw InputEnded{}; });
    runtime::FormRuntime runtime(headless.platform());
    runtime::BindFormRuntime(&runtime);

    std::size_t start = 0;
    while (start <= size) {
        std::size_t end = start;
        while (end < size && data[end] != kSeparator) ++end;
        const std::uint8_t* segment = data + start;
        const std::size_t length = end - start;
        start = end + 1;
        if (length > 0 && segment[0] == kKeysMark) {
            headless.keyboard.queue(segment + 1, length - 1);
            continue;
        }
        try {
            RunRequest(segment, length);
        } catch (const InputEnded&) {
            // The command was cut off where it stood; nothing of it is checked.
            interrupts.setCriticalErrorHandler(nullptr);
            interrupts.setBreakHandler(nullptr);
            break;
        }
        Check(interrupts.criticalErrorHandler() == nullptr && interrupts.breakHandler() == nullptr,
              "an interrupt handler was left installed");
        Check(runtime.variables().wellFormed(), "the variable table is not well-formed");
    }
    runtime::BindFormRuntime(nullptr);
    return 0;
}
