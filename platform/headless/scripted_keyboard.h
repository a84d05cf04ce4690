// Keystrokes from a keys file: every character is a key; {NAME} is a named
// key, {{ a brace, newlines are ignored. {IDLE} marks a pause in the typing:
// the keys between two pauses count as typed ahead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace wrench::platform {

struct KeyScriptEntry {
    enum class Kind : std::uint8_t { Key, Break, Idle };
    Kind kind = Kind::Key;
    KeyEvent event;
};

// Parses keys-file text; on an unknown name returns false with the error
// ("unknown key name {XYZ} at line 3, column 7").
bool ParseKeyScript(std::string_view text, std::vector<KeyScriptEntry>& out, std::string& error);

// The KeyEvent of a named key of the keys-file syntax (RET, FK0, CRI, ...);
// false for BRK, IDLE and unknown names.
bool NamedKeyEvent(std::string_view name, KeyEvent& event);

class ScriptedKeyboard final : public Keyboard {
  public:
    using ExhaustedAction = void (*)(void* context);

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
    std::size_t remaining() const { return entries_.size() - next_; }

  private:
    std::vector<KeyScriptEntry> entries_;
    std::size_t next_ = 0;
    ExhaustedAction exhausted_ = nullptr;
    void* exhaustedContext_ = nullptr;
};

}  // namespace wrench::platform
