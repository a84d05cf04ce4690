// SPDX-License-Identifier: Apache-2.0
#include "runtime/command/end_keys.h"

#include <cstring>

#include "platform/ascii_case.h"

namespace wrench::runtime {

namespace {

struct DefaultBinding {
    KeyCode code;
    char standard;
    char vertical;
};

// Only Enter differs between the two tables: N in the standard one, D in the vertical one.
constexpr DefaultBinding kDefaultBindings[] = {
    {key_code::kEnter, 'N', 'D'},    {key_code::kEscape, 'A', 'A'}, {key_code::kF10, 'V', 'V'},
    {key_code::kUp, 'U', 'U'},       {key_code::kDown, 'D', 'D'},   {key_code::kTab, 'N', 'N'},
    {key_code::kShiftTab, 'P', 'P'},
};

EndKeyTable BuildDefaults(bool vertical) {
    EndKeyTable table;
    for (const DefaultBinding& binding : kDefaultBindings)
        table.add(binding.code, vertical ? binding.vertical : binding.standard);
    return table;
}

const EndKeyTable kStandardTable = BuildDefaults(false);
const EndKeyTable kVerticalTable = BuildDefaults(true);

// One entry of "EXIT", checked and added; the error to show, if any.
bool AddExitEntry(const std::uint8_t* entry, EndKeyTable& table, Message& error) {
    if (table.count >= kEndKeyCapacity) {
        error = Message::EndKeyLimit;
        return false;
    }
    // Bytes 0 to 2 hold the key name, 3 the equals sign, 4 the action letter and 5 the comma or
    // end mark.
    if (entry[3] != '=' || (entry[5] != ',' && entry[5] != kEndMark)) {
        error = Message::InvalidParameter;
        return false;
    }
    char name[3];
    for (int i = 0; i < 3; ++i) name[i] = static_cast<char>(platform::AsciiUpper(entry[i]));
    const platform::KeyName* key = platform::FindKeyName({name, 3});
    if (key == nullptr) {
        error = Message::InvalidEndKey;
        return false;
    }
    const char action = static_cast<char>(platform::AsciiUpper(entry[4]));
    if (action == 0 || kActionLetters.find(action) == std::string_view::npos) {
        error = Message::InvalidEndCode;
        return false;
    }
    table.add(key->code, action);
    return true;
}

// True when the six bytes an entry is read from lie inside the line before
// its end mark (the sixth may be the mark itself).
bool EntryFits(const CommandState& state, int position) {
    for (int i = 0; i < 5; ++i) {
        if (position + i >= kCommandLineSize - 1 || state.line[position + i] == kEndMark)
            return false;
    }
    return position + 5 < kCommandLineSize;
}

}  // namespace

std::uint8_t MapShiftedCharacter(std::uint8_t c) {
    // A character's place in the string is its digit: '$' stands at index 4 and gives '4'.
    static constexpr char kShifted[] = ")!@#$%^&*(";
    for (int digit = 0; digit < 10; ++digit) {
        if (c == static_cast<std::uint8_t>(kShifted[digit]))
            return static_cast<std::uint8_t>('0' + digit);
    }
    if (c == '_') return '-';
    if (c == ';') return '.';
    return c;
}

bool EndKeyTable::add(KeyCode code, char action) {
    if (count >= kEndKeyCapacity) return false;
    entries[count++] = {code, action};
    // Keeps a blank entry behind the last one, also when the table is reused after holding more.
    entries[count] = {};
    return true;
}

bool EndKeyTable::hasAcceptOrAbandon() const {
    for (int i = 0; i < count; ++i) {
        if (entries[i].action == 'V' || entries[i].action == 'A') return true;
    }
    return false;
}

const EndKeyTable& StandardEndKeys() {
    return kStandardTable;
}
const EndKeyTable& VerticalEndKeys() {
    return kVerticalTable;
}

// Without returnCode the table is not consulted and only Enter matches, with action and name left
// at their defaults. With it the first entry for the code wins, so a later duplicate has no
// effect; Enter still ends input when the table lacks it.
EndKeyMatch LookUpEndKey(KeyCode code, bool returnCode, const EndKeyTable& inForce) {
    EndKeyMatch match;
    if (returnCode) {
        for (int i = 0; i < inForce.count; ++i) {
            if (inForce.entries[i].code != code) continue;
            match.isEndKey = true;
            match.action = inForce.entries[i].action;
            if (const platform::KeyName* key = platform::FindKeyCode(code))
                std::memcpy(match.name, key->name.data(), 3);
            return match;
        }
    }
    match.isEndKey = code == key_code::kEnter;
    return match;
}

void CommandExit(CommandState& state, EndKeyTable& table, ErrorReporter& errors, int position) {
    table.clear();
    while (state.line[position] != kEndMark) {
        Message error = Message::InvalidParameter;
        // A full table lets a short entry through to AddExitEntry, which reports the limit before
        // it reads a byte of the entry.
        if (!EntryFits(state, position) && table.count < kEndKeyCapacity) {
            errors.showError(Message::InvalidParameter);
            table.clear();
            return;
        }
        if (!AddExitEntry(state.line + position, table, error)) {
            errors.showError(error);
            table.clear();
            return;
        }
        // Five bytes on is the separator: an entry at 4 has it at 9, and after a comma the next
        // starts at 10. A comma right before the end mark is accepted.
        position += 5;
        if (state.line[position] == ',') ++position;
    }
}

}  // namespace wrench::runtime
