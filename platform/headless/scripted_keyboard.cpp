#include "platform/headless/scripted_keyboard.h"

#include <cstdlib>

#include "platform/cp437.h"

namespace wrench::platform {

namespace {

struct NamedKey {
    std::string_view name;
    KeyEvent event;
};

// Names of the key-name table, then the keys that table has no name for.
constexpr NamedKey kNamedKeys[] = {
    {"RET", {0x0D, scan::kEnter}}, {"ESC", {0x1B, scan::kEscape}},
    {"FK0", {0, scan::kF10}},      {"AK0", {0, scan::kAltF10}},
    {"FK1", {0, scan::kF1}},       {"FK2", {0, scan::kF2}},
    {"FK3", {0, scan::kF3}},       {"FK4", {0, scan::kF4}},
    {"FK5", {0, scan::kF5}},       {"FK6", {0, scan::kF6}},
    {"FK7", {0, scan::kF7}},       {"FK8", {0, scan::kF8}},
    {"FK9", {0, scan::kF9}},       {"UPA", {0, scan::kUp}},
    {"DNA", {0, scan::kDown}},     {"LEA", {0, scan::kLeft}},
    {"RIA", {0, scan::kRight}},    {"TAB", {0x09, scan::kTab}},
    {"BAT", {0, scan::kShiftTab}}, {"PGU", {0, scan::kPageUp}},
    {"PGD", {0, scan::kPageDown}}, {"HOM", {0, scan::kHome}},
    {"END", {0, scan::kEnd}},      {"BSP", {0x08, scan::kBackspace}},
    {"+++", {'+', 0x0D}},          {"---", {'-', 0x0C}},
    {"ESP", {' ', 0x39}},          {"INS", {0, scan::kInsert}},
    {"DEL", {0, scan::kDelete}},   {"CRI", {0, scan::kCtrlRight}},
    {"CLE", {0, scan::kCtrlLeft}}, {"CEN", {0, scan::kCtrlEnd}},
    {"CRE", {0x0A, scan::kEnter}},
};

// One UTF-8 sequence as a code page 437 character; a byte that starts no
// valid sequence (or a glyph outside the code page) is taken as it is.
std::uint8_t DecodeCharacter(std::string_view text, std::size_t& i) {
    auto byte = static_cast<std::uint8_t>(text[i]);
    std::size_t extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + extra >= text.size()) {
        ++i;
        return byte;
    }
    char32_t cp = byte & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
        auto next = static_cast<std::uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return byte;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    int character = UnicodeToCp437(cp);
    if (character < 0) {
        ++i;
        return byte;
    }
    i += extra + 1;
    return static_cast<std::uint8_t>(character);
}

void Position(std::string_view text, std::size_t offset, int& line, int& column) {
    line = 1;
    column = 1;
    for (std::size_t k = 0; k < offset; ++k) {
        if (text[k] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

}  // namespace

bool NamedKeyEvent(std::string_view name, KeyEvent& event) {
    for (const NamedKey& key : kNamedKeys) {
        if (key.name == name) {
            event = key.event;
            return true;
        }
    }
    return false;
}

bool ParseKeyScript(std::string_view text, std::vector<KeyScriptEntry>& out, std::string& error) {
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '{') {
            if (i + 1 < text.size() && text[i + 1] == '{') {
                out.push_back({KeyScriptEntry::Kind::Key, {'{', ScanCodeForCharacter('{')}});
                i += 2;
                continue;
            }
            std::size_t close = text.find('}', i + 1);
            // A name must be closed, the two marks' names as much as any key's.
            const bool closed = close != std::string_view::npos;
            std::string_view name = closed ? text.substr(i + 1, close - i - 1) : text.substr(i + 1);
            KeyScriptEntry entry;
            if (closed && name == "BRK") {
                entry.kind = KeyScriptEntry::Kind::Break;
            } else if (closed && name == "IDLE") {
                entry.kind = KeyScriptEntry::Kind::Idle;
            } else if (!closed || !NamedKeyEvent(name, entry.event)) {
                int line = 0, column = 0;
                Position(text, i, line, column);
                error = "unknown key name {" + std::string(name.substr(0, 20)) + "} at line " +
                        std::to_string(line) + ", column " + std::to_string(column);
                return false;
            }
            out.push_back(entry);
            i = close + 1;
            continue;
        }
        std::uint8_t character = DecodeCharacter(text, i);
        out.push_back({KeyScriptEntry::Kind::Key, {character, ScanCodeForCharacter(character)}});
    }
    return true;
}

bool ScriptedKeyboard::load(std::string_view text, std::string& error) {
    std::vector<KeyScriptEntry> parsed;
    if (!ParseKeyScript(text, parsed, error)) return false;
    entries_ = std::move(parsed);
    next_ = 0;
    return true;
}

RawKey ScriptedKeyboard::readKey() {
    // A blocking read steps over pauses: it simply waits for the next key.
    while (next_ < entries_.size() && entries_[next_].kind == KeyScriptEntry::Kind::Idle) ++next_;
    if (next_ >= entries_.size()) {
        if (exhausted_ != nullptr) exhausted_(exhaustedContext_);
        std::exit(3);
    }
    const KeyScriptEntry& entry = entries_[next_++];
    if (entry.kind == KeyScriptEntry::Kind::Break) return {RawKey::Kind::Break, {}};
    return {RawKey::Kind::Key, entry.event};
}

bool ScriptedKeyboard::keyAvailable() {
    return next_ < entries_.size() && entries_[next_].kind != KeyScriptEntry::Kind::Idle;
}

void ScriptedKeyboard::waitExpired() {
    if (next_ < entries_.size() && entries_[next_].kind == KeyScriptEntry::Kind::Idle) ++next_;
}

}  // namespace wrench::platform
