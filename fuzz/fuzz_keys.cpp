// SPDX-License-Identifier: Apache-2.0
// Any text as a keys file for the headless keyboard ("load"). Nothing may
// crash. A refused text must leave the keys loaded before it, and its error
// must point (line and column) at the "{" of the first name that is not a
// key, and quote that name; everything before that "{" must parse. An
// accepted text must read back as its entries: keyAvailable is false exactly
// at a pause, a timed wait's expiry takes one pause, readKey gives every key
// and Ctrl-Break in order and steps over pauses, and a read past the end
// calls the used-up action. The entries written back as keys-file text must
// parse to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/named_keys.h"
#include "platform/cp437.h"
#include "platform/headless/key_script.h"
#include "platform/headless/scripted_keyboard.h"
#include "platform/utf8.h"

namespace {

using namespace wrench;
using platform::KeyScriptEntry;

void Require(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "%s:%d: check failed\n", __FILE__, line);
    std::abort();
}

bool SameEntries(const std::vector<KeyScriptEntry>& a, const std::vector<KeyScriptEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind) return false;
        if (a[i].kind == KeyScriptEntry::Kind::Key && !(a[i].event == b[i].event)) return false;
    }
    return true;
}

// The name of a key event in the keys-file syntax, or nullptr.
const char* NameOf(platform::KeyEvent event) {
    static constexpr const char* kCharacterNames[] = {"+++", "---"};
    for (const char* name : fuzzing::kNamedKeys) {
        platform::KeyEvent named;
        if (platform::NamedKeyEvent(name, named) && named == event) return name;
    }
    for (const char* name : kCharacterNames) {
        platform::KeyEvent named;
        if (platform::NamedKeyEvent(name, named) && named == event) return name;
    }
    return nullptr;
}

// Keys-file text for the entries: names in braces, "{{" for a brace, a
// character above 7Fh as the UTF-8 of its glyph, any other as its byte.
std::string Write(const std::vector<KeyScriptEntry>& entries) {
    std::string text;
    for (const KeyScriptEntry& entry : entries) {
        if (entry.kind == KeyScriptEntry::Kind::Break) {
            text += "{BRK}";
            continue;
        }
        if (entry.kind == KeyScriptEntry::Kind::Idle) {
            text += "{IDLE}";
            continue;
        }
        if (const char* name = NameOf(entry.event)) {
            text += std::string("{") + name + "}";
            continue;
        }
        const std::uint8_t c = entry.event.character;
        // A character key always carries the scan code of its character.
        Require(entry.event.scan == platform::ScanCodeForCharacter(c));
        Require(c != '\n' && c != '\r');
        if (c == '{') {
            text += "{{";
        } else if (c < 0x80) {
            text.push_back(static_cast<char>(c));
        } else {
            platform::AppendUtf8(text, platform::Cp437ToUnicode(c));
        }
    }
    return text;
}

// The offset of a line and column (both from 1, columns in characters as
// the parser decodes them) in text.
std::size_t OffsetOf(std::string_view text, int line, int column) {
    std::size_t at = 0;
    for (int l = 1; l < line; ++l) {
        const std::size_t newline = text.find('\n', at);
        Require(newline != std::string_view::npos);
        at = newline + 1;
    }
    for (int c = 1; c < column; ++c) {
        Require(at < text.size());
        at += static_cast<std::size_t>(platform::DecodeUtf8(text, at).bytes);
    }
    return at;
}

// The place an error names, after its prefix: "line L, column C".
std::size_t PlaceOf(std::string_view text, const std::string& error, std::size_t from) {
    int line = 0, column = 0;
    Require(std::sscanf(error.c_str() + from, "line %d, column %d", &line, &column) == 2);
    Require(line >= 1 && column >= 1);
    const std::size_t offset = OffsetOf(text, line, column);
    Require(offset < text.size() && text[offset] == '{');
    Require(offset + 1 >= text.size() || text[offset + 1] != '{');
    return offset;
}

// A refused keys file names the brace where it went wrong: a name that does
// not close on its line, or one that is not a key name.
void CheckRefusal(std::string_view text, const std::string& error) {
    constexpr std::string_view kOpen = "`{` at ";
    constexpr std::string_view kUnknown = "unknown key name {";
    constexpr std::string_view kAt = "} at ";
    std::size_t offset = 0;
    if (error.compare(0, kOpen.size(), kOpen) == 0) {
        offset = PlaceOf(text, error, kOpen.size());
        const std::size_t end = text.find_first_of("}\n", offset + 1);
        Require(end == std::string_view::npos || text[end] == '\n');
    } else {
        Require(error.compare(0, kUnknown.size(), kUnknown) == 0);
        const std::size_t at = error.rfind(kAt);
        Require(at != std::string::npos);
        offset = PlaceOf(text, error, at + kAt.size());
        // The name quoted is the one that stands there, cut to 20 bytes.
        const std::size_t close = text.find_first_of("}\n", offset + 1);
        Require(close != std::string_view::npos && text[close] == '}');
        const std::string_view name = text.substr(offset + 1, close - offset - 1);
        Require(error.substr(kUnknown.size(), at - kUnknown.size()) == name.substr(0, 20));
        platform::KeyEvent ignored;
        Require(!platform::NamedKeyEvent(name, ignored) && name != "BRK" && name != "IDLE");
    }
    // Nothing before it is wrong.
    std::vector<KeyScriptEntry> before;
    std::string again;
    Require(platform::ParseKeyScript(text.substr(0, offset), before, again));
}

struct UsedUp {};

void CheckReading(std::string_view text, const std::vector<KeyScriptEntry>& entries) {
    // Step by step: at a pause no key is waiting, and an expired wait takes it.
    platform::ScriptedKeyboard stepping;
    std::string error;
    Require(stepping.load(text, error));
    Require(stepping.remaining() == entries.size());
    for (const KeyScriptEntry& entry : entries) {
        if (entry.kind == KeyScriptEntry::Kind::Idle) {
            Require(!stepping.keyAvailable());
            stepping.waitExpired();
            continue;
        }
        Require(stepping.keyAvailable());
        const platform::RawKey key = stepping.readKey();
        if (entry.kind == KeyScriptEntry::Kind::Break) {
            Require(key.kind == platform::RawKey::Kind::Break);
        } else {
            Require(key.kind == platform::RawKey::Kind::Key && key.event == entry.event);
        }
    }
    Require(stepping.remaining() == 0 && !stepping.keyAvailable());

    // Blocking reads only: every key and break, pauses stepped over, and a
    // read past the end calls the used-up action.
    platform::ScriptedKeyboard blocking;
    Require(blocking.load(text, error));
    blocking.onExhausted([](void*) { throw UsedUp{}; }, nullptr);
    std::size_t keys = 0;
    for (const KeyScriptEntry& entry : entries) keys += entry.kind != KeyScriptEntry::Kind::Idle;
    bool usedUp = false;
    std::size_t read = 0;
    try {
        for (;; ++read) blocking.readKey();
    } catch (const UsedUp&) {
        usedUp = true;
    }
    Require(usedUp && read == keys && blocking.remaining() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<KeyScriptEntry> entries;
    std::string error;
    const bool parsed = platform::ParseKeyScript(text, entries, error);

    // "load" agrees with the parser, and a refused text keeps the keys before it.
    platform::ScriptedKeyboard keyboard;
    std::string loadError;
    Require(keyboard.load("ab{RET}", loadError));
    Require(keyboard.load(text, loadError) == parsed);
    if (!parsed) {
        Require(loadError == error && keyboard.remaining() == 3);
        CheckRefusal(text, error);
        return 0;
    }
    CheckReading(text, entries);

    std::vector<KeyScriptEntry> again;
    Require(platform::ParseKeyScript(Write(entries), again, error));
    Require(SameEntries(entries, again));
    return 0;
}
