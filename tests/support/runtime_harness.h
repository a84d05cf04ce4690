// SPDX-License-Identifier: Apache-2.0
// A form runtime on the headless back end, for tests: send commands, type
// keys, look at the cells.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/headless/headless_platform.h"
#include "runtime/channel/form_runtime.h"
#include "runtime/client/runtime_session.h"
#include "runtime/client/send_command.h"

namespace wrench::testing {

// Thrown when a test's keys run out: the test fails instead of the process ending.
struct KeysRanOut : std::runtime_error {
    KeysRanOut()
        : std::runtime_error("the runtime asked for a key after the test's keys ran out") {}
};

// Runs one request straight through the runtime in a 512-byte buffer and
// gives the reply bytes up to the end mark. A request that does not fit with
// its end mark fails the test and runs nothing.
inline std::string ExecuteRaw(runtime::FormRuntime& runtime, std::string_view request) {
    std::uint8_t buffer[512] = {};
    if (request.size() >= sizeof buffer) {
        ADD_FAILURE() << "a request of " << request.size() << " bytes does not fit the "
                      << sizeof buffer << "-byte buffer with its end mark";
        return {};
    }
    std::copy(request.begin(), request.end(), buffer);
    buffer[request.size()] = runtime::kEndMark;
    runtime.execute(buffer, sizeof buffer);
    std::string reply;
    for (std::uint8_t c : buffer) {
        if (c == runtime::kEndMark) break;
        reply.push_back(static_cast<char>(c));
    }
    return reply;
}

// The characters of one row (from 0), character 0 kept as '\0'.
inline std::string RowText(const platform::Console& console, int row) {
    platform::ScreenCell cells[platform::kMaxColumns];
    console.readCells(row * console.columns(), console.columns(), cells);
    std::string text;
    for (int c = 0; c < console.columns(); ++c)
        text.push_back(static_cast<char>(cells[c].character));
    return text;
}

// A keyboard that lets a test look at the screen each time the runtime waits
// for a key, then answers with the same key.
class LookingKeyboard final : public platform::Keyboard {
  public:
    LookingKeyboard(std::function<void()> look, platform::KeyEvent answer)
        : look_(std::move(look)), answer_(answer) {}
    platform::RawKey readKey() override {
        look_();
        return {platform::RawKey::Kind::Key, answer_};
    }
    bool keyAvailable() override { return false; }

  private:
    std::function<void()> look_;
    platform::KeyEvent answer_;
};

class RuntimeHarness : public platform::HeadlessPlatform {
  public:
    RuntimeHarness() : runtime_(platform()), binding_(runtime_) {
        keyboard.onExhausted([](void*) { throw KeysRanOut(); }, nullptr);
    }
    RuntimeHarness(const RuntimeHarness&) = delete;
    RuntimeHarness& operator=(const RuntimeHarness&) = delete;

    // Replaces the keys still to come (keys-file syntax).
    void keys(std::string_view text) {
        std::string error;
        ASSERT_TRUE(keyboard.load(text, error)) << error;
    }

    const runtime::ReplyRecord& send(const char* command) {
        runtime::SendCommand(record, command);
        return record;
    }

    // The raw reply bytes up to the end mark, for checking the channel itself.
    std::string rawReply(std::string_view request) { return ExecuteRaw(runtime_, request); }

    // The characters of one row (from 0), character 0 shown as '\0'.
    std::string rowText(int row) const { return RowText(console, row); }

    // Runs one request on a fresh runtime over this console that reads its
    // keys from keys instead.
    std::string rawReplyWith(platform::Keyboard& keys, std::string_view request) {
        runtime::FormRuntime other({console, keys, sound, files, interrupts});
        return ExecuteRaw(other, request);
    }

    runtime::FormRuntime& runtime() { return runtime_; }

    runtime::ReplyRecord record;

  private:
    runtime::FormRuntime runtime_;
    runtime::RuntimeBinding binding_;
};

}  // namespace wrench::testing
