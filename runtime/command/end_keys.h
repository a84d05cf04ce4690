// End-of-input keys: the 16-bit KeyCode of a key, the 29 key names replies
// use, the table "EXIT" builds, the two built-in tables and the lookup field
// input runs for every key.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/keyboard.h"
#include "runtime/command/arguments.h"
#include "runtime/command/command_state.h"

namespace wrench::runtime {

// 20h and the character for a character key; the scan code and 0 for an
// extended key.
using KeyCode = std::uint16_t;
KeyCode MakeKeyCode(platform::KeyEvent key);

inline constexpr KeyCode kKeyEnter = 0x200D;

// The shifted digits ")!@#$%^&*(" as the digits of their keys, "_" as "-" and
// ";" as "."; every other character as it is. Field input and menus both
// read typed characters this way.
std::uint8_t MapShiftedCharacter(std::uint8_t character);

struct KeyName {
    char name[3];
    KeyCode code;
};
inline constexpr int kKeyNameCount = 29;
const KeyName* KeyNames();
// The first name with this code, or nullptr.
const KeyName* FindKeyName(KeyCode code);

// The names replies use that belong to no key.
inline constexpr std::string_view kTimedOutName = "NUL";
inline constexpr std::string_view kPastLastName = "DER";
inline constexpr std::string_view kBeforeFirstName = "PRE";
inline constexpr std::string_view kMenuName = "XXX";

// The action letters an entry may carry.
inline constexpr std::string_view kActionLetters = "AVINNPUUD";

struct EndKeyEntry {
    KeyCode code = 0;
    char action = 0;
};

inline constexpr int kEndKeyCapacity = 20;

struct EndKeyTable {
    EndKeyEntry entries[kEndKeyCapacity + 1] = {};  // ended by a zero KeyCode
    std::uint8_t count = 0;

    void clear() {
        count = 0;
        entries[0] = {};
    }
    // False when the table is full.
    bool add(KeyCode code, char action);
    bool hasAcceptOrAbandon() const;
};

const EndKeyTable& StandardEndKeys();
const EndKeyTable& VerticalEndKeys();

struct EndKeyMatch {
    bool isEndKey = false;
    char action = 'N';
    char name[4] = {'R', 'E', 'T', 0};
};

// Searches the table in force (only while returnCode is on); Enter not found
// there still ends the field as "N" under the name "RET".
EndKeyMatch LookUpEndKey(KeyCode code, bool returnCode, const EndKeyTable& inForce);

// "EXIT": builds table from the arguments at position; any error leaves it empty.
void CommandExit(CommandState& state, EndKeyTable& table, ErrorReporter& errors, int position);

}  // namespace wrench::runtime
