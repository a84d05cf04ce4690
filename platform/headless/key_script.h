// SPDX-License-Identifier: Apache-2.0
// Keys files: every character is one keystroke, except that newlines are
// ignored, {{ is a brace and {NAME} a named key: a name of the key-name table
// (platform/key_names.h) or one that only keys files know. {IDLE} marks a
// pause in the typing: the keys between two pauses count as typed ahead.
#pragma once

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

// Parses keys-file text. On a fault returns false with what is wrong and
// where ("unknown key name {XYZ} at line 3, column 7"; columns count
// characters).
bool ParseKeyScript(std::string_view text, std::vector<KeyScriptEntry>& out, std::string& error);

// The KeyEvent of a named key of the keys-file syntax (RET, FK0, CRI, ...);
// false for BRK, IDLE and unknown names.
bool NamedKeyEvent(std::string_view name, KeyEvent& event);

// Every name a keys file may put in braces, separated by blanks, for help
// texts.
std::string KeyScriptNames();

}  // namespace wrench::platform
