// SPDX-License-Identifier: Apache-2.0
// A keyboard that types the keys of a keys file (platform/headless/key_script.h).
// A blocking read steps over the pauses; a timed wait that meets one runs out
// and consumes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/key_script.h"
#include "platform/keyboard.h"

namespace wrench::platform {

class ScriptedKeyboard final : public Keyboard {
  public:
    using ExhaustedAction = void (*)(void* context);
    using ReadAction = void (*)(void* context);

    ScriptedKeyboard() = default;
    explicit ScriptedKeyboard(std::vector<KeyScriptEntry> entries) : entries_(std::move(entries)) {}

    // Replaces the remaining keys (parsed from keys-file text). Returns false
    // with the parse error. The action for used-up keys stays as it was.
    bool load(std::string_view text, std::string& error);

    RawKey readKey() override;
    bool keyAvailable() override;
    void waitExpired() override;

    // Called when a read finds the keys used up; it is expected not to return
    // (a headless run ends there). Without one, a used-up read exits with 3.
    void onExhausted(ExhaustedAction action, void* context) {
        exhausted_ = action;
        exhaustedContext_ = context;
    }
    // Called at every blocking read, before it takes a key: the moment a
    // user would look at the screen.
    void onRead(ReadAction action, void* context) {
        read_ = action;
        readContext_ = context;
    }
    std::size_t remaining() const { return entries_.size() - next_; }

  private:
    std::vector<KeyScriptEntry> entries_;
    std::size_t next_ = 0;
    ExhaustedAction exhausted_ = nullptr;
    void* exhaustedContext_ = nullptr;
    ReadAction read_ = nullptr;
    void* readContext_ = nullptr;
};

}  // namespace wrench::platform
