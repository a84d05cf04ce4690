// SPDX-License-Identifier: Apache-2.0
// What the form tests share: a runtime on the headless console whose
// keyboard notes the message line each time an error display waits, a
// temporary working directory, forms compiled from source text, and the
// hand-made fixtures of tests/fixtures/forms/.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/headless/headless_console.h"
#include "platform/headless/recording_sound.h"
#include "runtime/channel/form_runtime.h"
#include "tests/support/runtime_harness.h"
#include "tools/formc/form_bytes.h"
#include "tools/formc/form_source.h"
#include "tools/formc/library_writer.h"

namespace wrench::testing {

using Bytes = std::vector<std::uint8_t>;

// Each key read takes a snapshot of row 25 (the message waiting for it) and
// answers with the next of the keys given, then "x".
class WatchingKeyboard final : public platform::Keyboard {
  public:
    explicit WatchingKeyboard(const platform::HeadlessConsole& console) : console_(console) {}
    platform::RawKey readKey() override {
        std::string row;
        for (int c = 0; c < console_.columns(); ++c)
            row.push_back(static_cast<char>(console_.cell(24, c).character));
        const std::size_t first = row.find_first_not_of(' ');
        const std::size_t last = row.find_last_not_of(' ');
        messages.push_back(first == std::string::npos ? "" : row.substr(first, last - first + 1));
        std::uint8_t key = 'x';
        if (!keys.empty()) {
            key = static_cast<std::uint8_t>(keys.front());
            keys.erase(keys.begin());
        }
        return {platform::RawKey::Kind::Key, {key, 0}};
    }
    bool keyAvailable() override { return false; }

    std::vector<std::string> messages;
    std::string keys;

  private:
    const platform::HeadlessConsole& console_;
};

class FormHarness {
  public:
    FormHarness() : keyboard(console), runtime_({console, keyboard, sound, files, interrupts}) {}

    // The reply bytes up to the end mark.
    std::string send(std::string_view request) { return ExecuteRaw(runtime_, request); }

    // The characters of row r (from 0), character 0 kept as '\0'.
    std::string row(int r) const { return RowText(console, r); }
    // The first message shown (the start of it, before the command frame).
    std::string message() const {
        if (keyboard.messages.empty()) return "";
        const std::string& m = keyboard.messages.front();
        return m.substr(0, m.find(" \xCD\x10"));
    }
    int chirps() const { return sound.count(platform::Tone::Chirp); }
    void forget() {
        keyboard.messages.clear();
        sound.reset();
    }

    runtime::FormRuntime& runtime() { return runtime_; }
    runtime::VariableSpace& variables() { return runtime_.variables(); }
    // The entry of a field, or nullptr.
    const std::uint8_t* field(const char* name) {
        char padded[runtime::kFieldNameLength];
        std::fill(std::begin(padded), std::end(padded), ' ');
        std::copy(name, name + std::strlen(name), padded);
        const int n = variables().findVariable(padded);
        return n < 0 ? nullptr : variables().table()[n].data();
    }

    platform::HeadlessConsole console;
    WatchingKeyboard keyboard;
    platform::RecordingSound sound;
    platform::Interrupts interrupts;
    platform::Files files{interrupts};

  private:
    runtime::FormRuntime runtime_;
};

// Runs a test in a fresh directory of its own, the current one while it lasts.
class TemporaryDirectory {
  public:
    TemporaryDirectory() {
        char pattern[] = "/tmp/wrench-forms-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path_ = made == nullptr ? "/tmp" : made;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TemporaryDirectory() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

inline Bytes Compile(std::string_view source) {
    return formc::CompileForm(formc::ReadFormSource(source));
}

inline void WriteFile(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void WriteFile(const std::string& name, std::string_view text) {
    WriteFile(name, Bytes(text.begin(), text.end()));
}

inline Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    return {bytes.begin(), bytes.end()};
}

// A path in the source tree.
inline std::filesystem::path SourcePath(const std::string& relative) {
    return std::filesystem::path(WRENCH_SOURCE_DIR) / relative;
}

inline std::filesystem::path FixturePath(const std::string& name) {
    return SourcePath("tests/fixtures/forms/" + name);
}

// A hand-made fixture: hex bytes, "XX*N" for N of them, "#" to the end of a line is a comment.
inline Bytes HexFixture(const std::string& name) {
    std::ifstream in(FixturePath(name));
    EXPECT_TRUE(in.good()) << "no fixture " << name;
    Bytes bytes;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            const std::size_t star = word.find('*');
            const int value = std::stoi(word.substr(0, star), nullptr, 16);
            const int count = star == std::string::npos ? 1 : std::stoi(word.substr(star + 1));
            bytes.insert(bytes.end(), static_cast<std::size_t>(count),
                         static_cast<std::uint8_t>(value));
        }
    }
    return bytes;
}

inline Bytes Library(const std::vector<std::pair<std::string, Bytes>>& members) {
    std::vector<formc::LibraryMember> list;
    for (const auto& [name, bytes] : members) list.push_back({name, bytes});
    return formc::BuildLibrary(list);
}

// The lowest file descriptor free now: a file left open by a command shows here.
inline int LowestFreeDescriptor() {
    const int fd = dup(0);
    close(fd);
    return fd;
}

}  // namespace wrench::testing
