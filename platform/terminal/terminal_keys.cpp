// SPDX-License-Identifier: Apache-2.0
#include "platform/terminal/terminal_keys.h"

#include <cstdlib>

#include "platform/cp437.h"
#include "platform/key_names.h"
#include "platform/terminal/curses.h"
#include "platform/terminal/terminal_restore.h"

namespace wrench::platform::terminal {

namespace {

// Turns what curses reads into PC key events: key codes are looked up in tables, while characters
// and modified-key reports are decoded by value. BindTerminalKeys runs once the terminal is set
// up, and the rows it fills are searched ahead of the fixed ones. Utf8Keys keeps its state from
// byte to byte until a character is whole and ready for DecodeCharacter. DecodeModifiedKey ends
// there too for ordinary keys, so Ctrl-C becomes the break key by either route.
constexpr KeyEvent Extended(std::uint8_t scanCode) {
    return {0, scanCode};
}

// Key codes every terminal type gives the same way.
constexpr KeyBinding kFixedKeys[] = {
    {KEY_F(1), Extended(scan::kF1)},       {KEY_F(2), Extended(scan::kF2)},
    {KEY_F(3), Extended(scan::kF3)},       {KEY_F(4), Extended(scan::kF4)},
    {KEY_F(5), Extended(scan::kF5)},       {KEY_F(6), Extended(scan::kF6)},
    {KEY_F(7), Extended(scan::kF7)},       {KEY_F(8), Extended(scan::kF8)},
    {KEY_F(9), Extended(scan::kF9)},       {KEY_F(10), Extended(scan::kF10)},
    {KEY_F(58), Extended(scan::kAltF10)},  // ESC[21;3~ under xterm and tmux types
    {KEY_UP, Extended(scan::kUp)},         {KEY_DOWN, Extended(scan::kDown)},
    {KEY_LEFT, Extended(scan::kLeft)},     {KEY_RIGHT, Extended(scan::kRight)},
    {KEY_HOME, Extended(scan::kHome)},     {KEY_END, Extended(scan::kEnd)},
    {KEY_PPAGE, Extended(scan::kPageUp)},  {KEY_NPAGE, Extended(scan::kPageDown)},
    {KEY_IC, Extended(scan::kInsert)},     {KEY_DC, Extended(scan::kDelete)},
    {KEY_BTAB, Extended(scan::kShiftTab)}, {KEY_BACKSPACE, NamedKey("BSP").event},
    {KEY_ENTER, NamedKey("RET").event},
};

// Extended terminfo names whose codes differ per terminal type.
struct ExtendedKeyRow {
    const char* capability;
    KeyEvent event;
};
constexpr ExtendedKeyRow kExtendedKeys[] = {
    {"kLFT5", Extended(scan::kCtrlLeft)},
    {"kRIT5", Extended(scan::kCtrlRight)},
    {"kEND5", Extended(scan::kCtrlEnd)},
};

// Each terminfo entry knows one Home/End pair; the other terminals' pairs
// are bound too, so either arrives as Home or End.
struct SequenceRow {
    const char* sequence;
    int code;
};
constexpr SequenceRow kHomeEndSequences[] = {
    {"\033[1~", KEY_HOME}, {"\033[4~", KEY_END}, {"\033OH", KEY_HOME},
    {"\033OF", KEY_END},   {"\033[H", KEY_HOME}, {"\033[F", KEY_END},
};

// Ctrl-Enter as xterm and tmux report it once modifyOtherKeys is on.
constexpr const char* kCtrlEnterSequences[] = {"\033[27;5;13~", "\033[13;5u"};

// Modifier bits of a modified-key report (its number less one).
constexpr int kShift = 1, kControl = 4;

// A code no key of this terminal type is bound to, for the keys bound here.
int UnusedKeyCode() {
    // Starts above the codes curses predefines, so the new binding cannot take over one of them.
    // keybound allocates the string it returns, hence the free.
    for (int code = KEY_MAX + 1;; ++code) {
        char* bound = keybound(code, 0);
        if (bound == nullptr) return code;
        std::free(bound);
    }
}

// Splits 27;5;13 into 27, 5 and 13 with a count of 3. An absent number counts as 1, so ;5 gives 1
// and 5, and empty text gives a single 1.
bool ParseNumbers(std::string_view text, int* numbers, int capacity, int& count) {
    count = 0;
    int value = -1;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
            // Tested after each digit, so value is at most 0x10FFFF when it is next multiplied by
            // 10 and cannot overflow an int.
            if (value > 0x10FFFF) return false;
        } else if (c == ';') {
            if (count == capacity) return false;
            numbers[count++] = value < 0 ? 1 : value;
            value = -1;
        } else {
            return false;
        }
    }
    // The last number has no semicolon behind it and is stored here; without this second check a
    // fourth number would land past an array of three.
    if (count == capacity) return false;
    numbers[count++] = value < 0 ? 1 : value;
    return true;
}

}  // namespace

std::optional<RawKey> DecodeCharacter(char32_t character) {
    if (character == 0x03) return RawKey{RawKey::Kind::Break, {}};
    if (character == 0x00)
        return RawKey{RawKey::Kind::Key, {0, 0x03}};  // Ctrl-@ as the PC gives it
    if (character == 0x7F) return RawKey{RawKey::Kind::Key, NamedKey("BSP").event};
    if (character < 0x80) {
        auto c = static_cast<std::uint8_t>(character);
        return RawKey{RawKey::Kind::Key, {c, ScanCodeForCharacter(c)}};
    }
    int pc = UnicodeToCp437(character);
    if (pc < 0) return std::nullopt;
    return RawKey{RawKey::Kind::Key, {static_cast<std::uint8_t>(pc), 0}};
}

// For the bytes C3 A9 the lead leaves 3 and one byte to come; A9 adds its low six bits, 0x29,
// giving 0xE9. RefusedBefore leaves the byte unused, so the caller has to pass it in again.
Utf8Keys::Step Utf8Keys::add(std::uint8_t byte) {
    if (needed_ > 0) {
        if (byte < lowest_ || byte > highest_) {
            needed_ = 0;
            return Step::RefusedBefore;
        }
        character_ = (character_ << 6) | (byte & 0x3Fu);
        // Only the first byte after a lead can have a narrowed range; later ones take the full 80
        // to BF.
        lowest_ = 0x80;
        highest_ = 0xBF;
        return --needed_ == 0 ? Step::Done : Step::More;
    }
    lowest_ = 0x80;
    highest_ = 0xBF;
    if (byte < 0x80) {
        character_ = byte;
        return Step::Done;
    }
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (byte >= 0xC2 && byte <= 0xDF) {
        character_ = byte & 0x1Fu;
        needed_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        character_ = byte & 0x0Fu;
        needed_ = 2;
        if (byte == 0xE0) lowest_ = 0xA0;
        if (byte == 0xED) highest_ = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        character_ = byte & 0x07u;
        needed_ = 3;
        if (byte == 0xF0) lowest_ = 0x90;
        if (byte == 0xF4) highest_ = 0x8F;
    } else {
        return Step::Refused;
    }
    return Step::More;
}

std::optional<KeyEvent> DecodeKeyCode(int code) {
    for (const KeyBinding& row : kFixedKeys) {
        if (row.code == code) return row.event;
    }
    return std::nullopt;
}

std::optional<KeyEvent> DecodeKeyCode(int code, const KeyBinding* runtime, int count) {
    for (int i = 0; i < count; ++i) {
        if (runtime[i].code == code) return runtime[i].event;
    }
    return DecodeKeyCode(code);
}

std::optional<RawKey> DecodeModifiedKey(std::string_view parameters, char final) {
    int numbers[3];
    int count = 0;
    if (!ParseNumbers(parameters, numbers, 3, count)) return std::nullopt;
    int key = 0;
    int modifiers = 0;
    // Modifiers are sent as their bits plus one: in 27;5;13 the 5 becomes 4, which is Control, and
    // key 13 is Enter.
    if (final == '~' && count == 3 && numbers[0] == 27) {
        modifiers = numbers[1] - 1;
        key = numbers[2];
    } else if (final == 'u' && count <= 2) {
        key = numbers[0];
        modifiers = count == 2 ? numbers[1] - 1 : 0;
    } else {
        return std::nullopt;
    }
    if (modifiers < 0) return std::nullopt;
    if (key == 0x0D && (modifiers & kControl)) return RawKey{RawKey::Kind::Key, kCtrlEnterKey};
    if (key == 0x09 && (modifiers & kShift))
        return RawKey{RawKey::Kind::Key, Extended(scan::kShiftTab)};
    // Control keeps the low five bits, as a terminal does: c (0x63) becomes 0x03 and [ (0x5B)
    // becomes 0x1B.
    if ((modifiers & kControl) && ((key >= 'a' && key <= 'z') || (key >= '@' && key <= '_')))
        return DecodeCharacter(static_cast<char32_t>(key & 0x1F));
    // Modifiers not handled above are ignored, so Ctrl-1 arrives as a plain 1.
    return DecodeCharacter(static_cast<char32_t>(key));
}

int BindTerminalKeys(KeyBinding* out) {
    int count = 0;
    for (const ExtendedKeyRow& row : kExtendedKeys) {
        // ncurses finds these extended names only if use_extended_names(TRUE) was called before
        // the entry was loaded.
        const char* sequence = tigetstr(row.capability);
        if (!IsCapability(sequence)) continue;
        // Zero or a negative result means no single key is bound to exactly this sequence; the row
        // is then left out.
        int code = key_defined(sequence);
        if (code > 0) out[count++] = {code, row.event};
    }
    for (const SequenceRow& row : kHomeEndSequences) define_key(row.sequence, row.code);
    // Picked before the sequences are defined, and once for both, so that either form of
    // Ctrl-Enter arrives as the same code and needs one row.
    int ctrlEnter = UnusedKeyCode();
    for (const char* sequence : kCtrlEnterSequences) define_key(sequence, ctrlEnter);
    out[count++] = {ctrlEnter, kCtrlEnterKey};
    return count;
}

}  // namespace wrench::platform::terminal
