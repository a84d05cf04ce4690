// SPDX-License-Identifier: Apache-2.0
#include "platform/headless/key_script.h"

#include <optional>

#include "platform/cp437.h"
#include "platform/key_names.h"
#include "platform/utf8.h"

namespace wrench::platform {

namespace {

using Kind = KeyScriptEntry::Kind;

// The names only keys files know; every other name is the key-name table's.
struct ScriptOnlyName {
    std::string_view name;
    KeyScriptEntry entry;
};

constexpr ScriptOnlyName kScriptOnlyNames[] = {
    {"CRI", {Kind::Key, {0, scan::kCtrlRight}}},
    {"CLE", {Kind::Key, {0, scan::kCtrlLeft}}},
    {"CEN", {Kind::Key, {0, scan::kCtrlEnd}}},
    {"CRE", {Kind::Key, kCtrlEnterKey}},
    {"BRK", {Kind::Break, {}}},
    {"IDLE", {Kind::Idle, {}}},
};

constexpr bool NoNameStandsInBothTables() {
    for (const ScriptOnlyName& own : kScriptOnlyNames) {
        if (KeyNameIndex(own.name) >= 0) return false;
    }
    return true;
}
static_assert(NoNameStandsInBothTables());

std::optional<KeyScriptEntry> NamedEntry(std::string_view name) {
    if (const KeyName* key = FindKeyName(name)) return KeyScriptEntry{Kind::Key, key->event};
    for (const ScriptOnlyName& own : kScriptOnlyNames) {
        if (own.name == name) return own.entry;
    }
    return std::nullopt;
}

KeyScriptEntry CharacterKey(std::uint8_t character) {
    return {Kind::Key, {character, ScanCodeForCharacter(character)}};
}

// One UTF-8 sequence as a code page 437 character; a byte that starts no
// valid sequence (or a glyph outside the code page) is taken as it is.
std::uint8_t DecodeCharacter(std::string_view text, std::size_t& i) {
    const Utf8Char c = DecodeUtf8(text, i);
    const int character = c.code == kNotUtf8 ? -1 : UnicodeToCp437(c.code);
    if (character < 0) return static_cast<std::uint8_t>(text[i++]);
    i += static_cast<std::size_t>(c.bytes);
    return static_cast<std::uint8_t>(character);
}

// "line L, column C" of the byte at offset, both from 1, the column in
// characters as a keys file's author sees them.
std::string Place(std::string_view text, std::size_t offset) {
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t k = 0; k < offset; ++k) {
        if (text[k] == '\n') {
            ++line;
            lineStart = k + 1;
        }
    }
    int column = 1;
    for (std::size_t at = lineStart; at < offset; ++column)
        at += static_cast<std::size_t>(DecodeUtf8(text, at).bytes);
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// What an unknown name's message shows of it at the most.
constexpr std::size_t kShownNameLength = 20;

}  // namespace

bool NamedKeyEvent(std::string_view name, KeyEvent& event) {
    const std::optional<KeyScriptEntry> entry = NamedEntry(name);
    if (!entry || entry->kind != Kind::Key) return false;
    event = entry->event;
    return true;
}

std::string KeyScriptNames() {
    std::string names;
    for (const KeyName& key : kKeyNames) names.append(key.name).append(" ");
    for (const ScriptOnlyName& own : kScriptOnlyNames) names.append(own.name).append(" ");
    names.pop_back();
    return names;
}

bool ParseKeyScript(std::string_view text, std::vector<KeyScriptEntry>& out, std::string& error) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            ++i;
        } else if (text.substr(i, 2) == "{{") {
            out.push_back(CharacterKey('{'));
            i += 2;
        } else if (c == '{') {
            // A name ends on its own line.
            const std::size_t close = text.find_first_of("}\n", i + 1);
            if (close == std::string_view::npos || text[close] != '}') {
                error = "`{` at " + Place(text, i) + " is not closed";
                return false;
            }
            const std::string_view name = text.substr(i + 1, close - i - 1);
            const std::optional<KeyScriptEntry> entry = NamedEntry(name);
            if (!entry) {
                error = "unknown key name {" + std::string(name.substr(0, kShownNameLength)) +
                        "} at " + Place(text, i);
                return false;
            }
            out.push_back(*entry);
            i = close + 1;
        } else {
            out.push_back(CharacterKey(DecodeCharacter(text, i)));
        }
    }
    return true;
}

}  // namespace wrench::platform
