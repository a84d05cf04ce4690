#include "runtime/command/end_keys.h"

#include <cstring>

namespace wrench::runtime {

namespace {

constexpr KeyName kKeyNames[kKeyNameCount] = {
    {{'R', 'E', 'T'}, 0x200D}, {{'E', 'S', 'C'}, 0x201B}, {{'F', 'K', '0'}, 0x4400},
    {{'A', 'K', '0'}, 0x7100}, {{'F', 'K', '1'}, 0x3B00}, {{'F', 'K', '2'}, 0x3C00},
    {{'F', 'K', '3'}, 0x3D00}, {{'F', 'K', '4'}, 0x3E00}, {{'F', 'K', '5'}, 0x3F00},
    {{'F', 'K', '6'}, 0x4000}, {{'F', 'K', '7'}, 0x4100}, {{'F', 'K', '8'}, 0x4200},
    {{'F', 'K', '9'}, 0x4300}, {{'U', 'P', 'A'}, 0x4800}, {{'D', 'N', 'A'}, 0x5000},
    {{'L', 'E', 'A'}, 0x4B00}, {{'R', 'I', 'A'}, 0x4D00}, {{'T', 'A', 'B'}, 0x2009},
    {{'B', 'A', 'T'}, 0x0F00}, {{'P', 'G', 'U'}, 0x4900}, {{'P', 'G', 'D'}, 0x5100},
    {{'H', 'O', 'M'}, 0x4700}, {{'E', 'N', 'D'}, 0x4F00}, {{'B', 'S', 'P'}, 0x2008},
    {{'+', '+', '+'}, 0x202B}, {{'-', '-', '-'}, 0x202D}, {{'E', 'S', 'P'}, 0x2020},
    {{'I', 'N', 'S'}, 0x5200}, {{'D', 'E', 'L'}, 0x5300},
};

struct DefaultBinding {
    KeyCode code;
    char standard;
    char vertical;
};

constexpr DefaultBinding kDefaultBindings[] = {
    {0x200D, 'N', 'D'}, {0x201B, 'A', 'A'}, {0x4400, 'V', 'V'}, {0x4800, 'U', 'U'},
    {0x5000, 'D', 'D'}, {0x2009, 'N', 'N'}, {0x0F00, 'P', 'P'},
};

EndKeyTable BuildDefaults(bool vertical) {
    EndKeyTable table;
    for (const DefaultBinding& binding : kDefaultBindings)
        table.add(binding.code, vertical ? binding.vertical : binding.standard);
    return table;
}

const EndKeyTable kStandardTable = BuildDefaults(false);
const EndKeyTable kVerticalTable = BuildDefaults(true);

char ToUpper(std::uint8_t c) {
    return static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
}

// One entry of "EXIT", checked and added; the error to show, if any.
bool AddExitEntry(const std::uint8_t* entry, EndKeyTable& table, Message& error) {
    if (table.count >= kEndKeyCapacity) {
        error = Message::EndKeyLimit;
        return false;
    }
    if (entry[3] != '=' || (entry[5] != ',' && entry[5] != kEndMark)) {
        error = Message::InvalidParameter;
        return false;
    }
    const char name[3] = {ToUpper(entry[0]), ToUpper(entry[1]), ToUpper(entry[2])};
    const KeyName* key = nullptr;
    for (const KeyName& candidate : kKeyNames) {
        if (std::memcmp(candidate.name, name, 3) == 0) {
            key = &candidate;
            break;
        }
    }
    if (key == nullptr) {
        error = Message::InvalidEndKey;
        return false;
    }
    const char action = ToUpper(entry[4]);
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
    static constexpr char kShifted[] = ")!@#$%^&*(";
    for (int digit = 0; digit < 10; ++digit) {
        if (c == static_cast<std::uint8_t>(kShifted[digit]))
            return static_cast<std::uint8_t>('0' + digit);
    }
    if (c == '_') return '-';
    if (c == ';') return '.';
    return c;
}

KeyCode MakeKeyCode(platform::KeyEvent key) {
    if (key.character != 0) return static_cast<KeyCode>(0x2000 | key.character);
    return static_cast<KeyCode>(key.scan << 8);
}

const KeyName* KeyNames() {
    return kKeyNames;
}

const KeyName* FindKeyName(KeyCode code) {
    for (const KeyName& key : kKeyNames) {
        if (key.code == code) return &key;
    }
    return nullptr;
}

bool EndKeyTable::add(KeyCode code, char action) {
    if (count >= kEndKeyCapacity) return false;
    entries[count++] = {code, action};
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

EndKeyMatch LookUpEndKey(KeyCode code, bool returnCode, const EndKeyTable& inForce) {
    EndKeyMatch match;
    if (returnCode) {
        for (int i = 0; i < inForce.count; ++i) {
            if (inForce.entries[i].code != code) continue;
            match.isEndKey = true;
            match.action = inForce.entries[i].action;
            if (const KeyName* key = FindKeyName(code)) std::memcpy(match.name, key->name, 3);
            return match;
        }
    }
    match.isEndKey = code == kKeyEnter;
    return match;
}

void CommandExit(CommandState& state, EndKeyTable& table, ErrorReporter& errors, int position) {
    table.clear();
    while (state.line[position] != kEndMark) {
        Message error = Message::InvalidParameter;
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
        position += 5;
        if (state.line[position] == ',') ++position;
    }
}

}  // namespace wrench::runtime
