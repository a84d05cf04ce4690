// SPDX-License-Identifier: Apache-2.0
// End-of-input keys: the table "EXIT" builds from key names, the two
// built-in tables and the lookup field input runs for every key. The names
// and key codes themselves are platform/key_names.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/key_names.h"
#include "platform/keyboard.h"
#include "runtime/command/arguments.h"
#include "runtime/command/command_state.h"

namespace wrench::runtime {

using platform::KeyCode;
using platform::MakeKeyCode;
namespace key_code = platform::key_code;

// The shifted digits ")!@#$%^&*(" as the digits of their keys, "_" as "-" and
// ";" as "."; every other character as it is. Field input and menus both
// read typed characters this way.
std::uint8_t MapShiftedCharacter(std::uint8_t character);

// The name a reply gives Enter, also when it ends a field without a table.
inline constexpr std::string_view kEnterName = platform::NamedKey("RET").name;
// The names replies use that belong to no key.
inline constexpr std::string_view kTimedOutName = "NUL";
inline constexpr std::string_view kPastLastName = "DER";
inline constexpr std::string_view kBeforeFirstName = "PRE";
inline constexpr std::string_view kMenuName = "XXX";

// True when a reply's three-letter end-key name says the timed wait ran out.
inline bool NamesTimeOut(const char* name) {
    return std::string_view(name, kTimedOutName.size()) == kTimedOutName;
}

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
    char name[4] = {kEnterName[0], kEnterName[1], kEnterName[2], 0};
};

// Searches the table in force (only while returnCode is on); Enter not found
// there still ends the field as "N" under the name "RET".
EndKeyMatch LookUpEndKey(KeyCode code, bool returnCode, const EndKeyTable& inForce);

// "EXIT": builds table from the arguments at position; any error leaves it empty.
void CommandExit(CommandState& state, EndKeyTable& table, ErrorReporter& errors, int position);

}  // namespace wrench::runtime
