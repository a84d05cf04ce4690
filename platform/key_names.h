// SPDX-License-Identifier: Apache-2.0
// The named keys: the three-letter names that end-key tables, replies and
// keys files share, each with the key it stands for and that key's 16-bit
// code as the runtime compares keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "platform/keyboard.h"

namespace wrench::platform {

// 20h and the character for a character key; the scan code and 0 for an
// extended key.
using KeyCode = std::uint16_t;
constexpr KeyCode MakeKeyCode(KeyEvent key) {
    return key.character != 0 ? static_cast<KeyCode>(0x2000 | key.character)
                              : static_cast<KeyCode>(key.scan << 8);
}

struct KeyName {
    std::string_view name;  // three characters
    KeyEvent event;         // what a keyboard gives for the key
    KeyCode code;           // MakeKeyCode(event)
};

namespace key_name_detail {
constexpr KeyName Row(std::string_view name, KeyEvent event) {
    return {name, event, MakeKeyCode(event)};
}
}  // namespace key_name_detail

// In the order help texts list them. "+++" and "---" are the characters +
// and -; "ESP" is the space bar.
inline constexpr KeyName kKeyNames[] = {
    key_name_detail::Row("RET", {0x0D, scan::kEnter}),
    key_name_detail::Row("ESC", {0x1B, scan::kEscape}),
    key_name_detail::Row("FK0", {0, scan::kF10}),
    key_name_detail::Row("AK0", {0, scan::kAltF10}),
    key_name_detail::Row("FK1", {0, scan::kF1}),
    key_name_detail::Row("FK2", {0, scan::kF2}),
    key_name_detail::Row("FK3", {0, scan::kF3}),
    key_name_detail::Row("FK4", {0, scan::kF4}),
    key_name_detail::Row("FK5", {0, scan::kF5}),
    key_name_detail::Row("FK6", {0, scan::kF6}),
    key_name_detail::Row("FK7", {0, scan::kF7}),
    key_name_detail::Row("FK8", {0, scan::kF8}),
    key_name_detail::Row("FK9", {0, scan::kF9}),
    key_name_detail::Row("UPA", {0, scan::kUp}),
    key_name_detail::Row("DNA", {0, scan::kDown}),
    key_name_detail::Row("LEA", {0, scan::kLeft}),
    key_name_detail::Row("RIA", {0, scan::kRight}),
    key_name_detail::Row("TAB", {0x09, scan::kTab}),
    key_name_detail::Row("BAT", {0, scan::kShiftTab}),
    key_name_detail::Row("PGU", {0, scan::kPageUp}),
    key_name_detail::Row("PGD", {0, scan::kPageDown}),
    key_name_detail::Row("HOM", {0, scan::kHome}),
    key_name_detail::Row("END", {0, scan::kEnd}),
    key_name_detail::Row("BSP", {0x08, scan::kBackspace}),
    key_name_detail::Row("+++", {'+', scan::kEquals}),
    key_name_detail::Row("---", {'-', scan::kMinus}),
    key_name_detail::Row("ESP", {' ', scan::kSpace}),
    key_name_detail::Row("INS", {0, scan::kInsert}),
    key_name_detail::Row("DEL", {0, scan::kDelete}),
};
inline constexpr int kKeyNameCount = static_cast<int>(std::size(kKeyNames));
static_assert(kKeyNameCount == 29);

namespace key_name_detail {
// Every name has three characters (replies carry three), and no name and no
// code stands twice, so a lookup either way is unambiguous.
constexpr bool RowsAreDistinct() {
    for (int i = 0; i < kKeyNameCount; ++i) {
        if (kKeyNames[i].name.size() != 3) return false;
        for (int j = i + 1; j < kKeyNameCount; ++j) {
            if (kKeyNames[i].name == kKeyNames[j].name) return false;
            if (kKeyNames[i].code == kKeyNames[j].code) return false;
        }
    }
    return true;
}
static_assert(RowsAreDistinct());
}  // namespace key_name_detail

// The index of a name's row (compared as given), or -1.
constexpr int KeyNameIndex(std::string_view name) {
    for (int i = 0; i < kKeyNameCount; ++i) {
        if (kKeyNames[i].name == name) return i;
    }
    return -1;
}

// The row of a name (compared as given), or nullptr.
inline const KeyName* FindKeyName(std::string_view name) {
    const int i = KeyNameIndex(name);
    return i < 0 ? nullptr : &kKeyNames[i];
}

// The row with this code, or nullptr.
inline const KeyName* FindKeyCode(KeyCode code) {
    for (const KeyName& key : kKeyNames) {
        if (key.code == code) return &key;
    }
    return nullptr;
}

// A row the code itself names; an unknown name does not compile.
consteval const KeyName& NamedKey(std::string_view name) {
    const int i = KeyNameIndex(name);
    if (i < 0) throw "no such key name";
    return kKeyNames[i];
}

// The codes of the keys the runtime tells apart, named ones from the table.
namespace key_code {
inline constexpr KeyCode kEnter = NamedKey("RET").code;
inline constexpr KeyCode kEscape = NamedKey("ESC").code;
inline constexpr KeyCode kF10 = NamedKey("FK0").code;
inline constexpr KeyCode kUp = NamedKey("UPA").code;
inline constexpr KeyCode kDown = NamedKey("DNA").code;
inline constexpr KeyCode kLeft = NamedKey("LEA").code;
inline constexpr KeyCode kRight = NamedKey("RIA").code;
inline constexpr KeyCode kTab = NamedKey("TAB").code;
inline constexpr KeyCode kShiftTab = NamedKey("BAT").code;
inline constexpr KeyCode kHome = NamedKey("HOM").code;
inline constexpr KeyCode kEnd = NamedKey("END").code;
inline constexpr KeyCode kBackspace = NamedKey("BSP").code;
inline constexpr KeyCode kInsert = NamedKey("INS").code;
inline constexpr KeyCode kDelete = NamedKey("DEL").code;
// Keys the table has no name for.
inline constexpr KeyCode kCtrlLeft = MakeKeyCode({0, scan::kCtrlLeft});
inline constexpr KeyCode kCtrlRight = MakeKeyCode({0, scan::kCtrlRight});
inline constexpr KeyCode kCtrlEnd = MakeKeyCode({0, scan::kCtrlEnd});
inline constexpr KeyCode kCtrlEnter = MakeKeyCode(kCtrlEnterKey);
}  // namespace key_code

}  // namespace wrench::platform
