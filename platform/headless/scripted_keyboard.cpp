// SPDX-License-Identifier: Apache-2.0
#include "platform/headless/scripted_keyboard.h"

#include <cstdlib>

namespace wrench::platform {

// Parses into a local list first, so a fault leaves the remaining keys and the position untouched.
bool ScriptedKeyboard::load(std::string_view text, std::string& error) {
    std::vector<KeyScriptEntry> parsed;
    if (!ParseKeyScript(text, parsed, error)) return false;
    entries_ = std::move(parsed);
    next_ = 0;
    return true;
}

RawKey ScriptedKeyboard::readKey() {
    if (read_ != nullptr) read_(readContext_);
    // A blocking read steps over pauses: it simply waits for the next key.
    while (next_ < entries_.size() && entries_[next_].kind == KeyScriptEntry::Kind::Idle) ++next_;
    // Also true when only pauses were left, since the loop above has stepped over them.
    if (next_ >= entries_.size()) {
        if (exhausted_ != nullptr) exhausted_(exhaustedContext_);
        std::exit(3);
    }
    const KeyScriptEntry& entry = entries_[next_++];
    if (entry.kind == KeyScriptEntry::Kind::Break) return {RawKey::Kind::Break, {}};
    return {RawKey::Kind::Key, entry.event};
}

// False at a pause even when keys follow it, until waitExpired() or a blocking read moves past it.
bool ScriptedKeyboard::keyAvailable() {
    return next_ < entries_.size() && entries_[next_].kind != KeyScriptEntry::Kind::Idle;
}

// Takes one pause per expired wait: {IDLE}{IDLE} lets two timed waits run out.
void ScriptedKeyboard::waitExpired() {
    if (next_ < entries_.size() && entries_[next_].kind == KeyScriptEntry::Kind::Idle) ++next_;
}

}  // namespace wrench::platform
