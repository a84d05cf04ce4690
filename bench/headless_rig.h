// SPDX-License-Identifier: Apache-2.0
// What the benchmarks of the form commands set up: a form runtime on the
// headless back end, bound to SendCommand, with a fixture form loaded and a
// keyboard whose keys never run out. Reading a key allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fixture_forms.h"
#include "platform/files.h"
#include "platform/headless/headless_console.h"
#include "platform/headless/recording_sound.h"
#include "platform/keyboard.h"
#include "runtime/channel/form_runtime.h"
#include "runtime/client/runtime_session.h"
#include "runtime/client/send_command.h"

namespace wrench::bench {

// The same few keys round and round, each typed after the program has shown
// what came before (so a keyboard flush never discards one).
class CyclingKeyboard final : public platform::Keyboard {
  public:
    // The lifetime of keys must exceed their use; without keys every read is "x".
    void cycle(const platform::KeyEvent* keys, std::size_t count) {
        keys_ = keys;
        count_ = count;
        next_ = 0;
    }

    platform::RawKey readKey() override {
        ++reads_;
        if (count_ == 0) return {platform::RawKey::Kind::Key, {'x', 0x2D}};
        const platform::KeyEvent key = keys_[next_];
        next_ = next_ + 1 == count_ ? 0 : next_ + 1;
        return {platform::RawKey::Kind::Key, key};
    }
    bool keyAvailable() override { return false; }

    long reads() const { return reads_; }

  private:
    const platform::KeyEvent* keys_ = nullptr;
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    long reads_ = 0;
};

class HeadlessRig {
  public:
    // Loads the form by "USE"; loaded() tells whether it did. A console or a
    // keyboard given here stands in for the rig's own.
    explicit HeadlessRig(const std::vector<std::uint8_t>& form, platform::Console* screen = nullptr,
                         platform::Keyboard* keys = nullptr)
        : screen_(screen != nullptr ? *screen : console),
          keys_(keys != nullptr ? *keys : keyboard) {
        directory_.write("BENCH.AID", form);
        loaded_ = fixture::UseForm(runtime_, directory_, "BENCH.AID");
    }
    HeadlessRig(const HeadlessRig&) = delete;
    HeadlessRig& operator=(const HeadlessRig&) = delete;

    bool loaded() const { return loaded_; }
    runtime::FormRuntime& runtime() { return runtime_; }

    platform::HeadlessConsole console;
    CyclingKeyboard keyboard;
    platform::RecordingSound sound;
    platform::Interrupts interrupts;
    platform::Files files{interrupts};
    runtime::ReplyRecord record;

  private:
    platform::Console& screen_;
    platform::Keyboard& keys_;
    fixture::FixtureDirectory directory_{"WRENCH-BENCH"};
    runtime::FormRuntime runtime_{{screen_, keys_, sound, files, interrupts}};
    runtime::RuntimeBinding binding_{runtime_};
    bool loaded_ = false;
};

}  // namespace wrench::bench
