// SPDX-License-Identifier: Apache-2.0
// What the terminal's keys become: the KeyEvents a PC keyboard gives for
// them. The decoding is plain data and functions; binding the sequences into
// curses happens once the terminal is set up.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace wrench::platform::terminal {

// A curses key code and the PC key it stands for.
struct KeyBinding {
    int code = 0;
    KeyEvent event;
};

// A typed character (a Unicode code point): Ctrl-C is the break key, DEL the
// Backspace key, a glyph outside ASCII its code page 437 character. Nothing
// for a code point that code page 437 has no character for.
std::optional<RawKey> DecodeCharacter(char32_t character);

// Gathers the bytes of one typed UTF-8 character. A byte that can neither
// start nor go on with one is refused at once, so that a stray byte (from a
// terminal in another encoding, say) never holds up the keys after it.
class Utf8Keys {
  public:
    enum class Step : std::uint8_t {
        More,     // the character needs another byte
        Done,     // character() is complete
        Refused,  // the byte starts no character; it is dropped
        // The character so far is dropped; the byte was not part of it and
        // is to be read again as the start of the next one.
        RefusedBefore,
    };
    Step add(std::uint8_t byte);
    char32_t character() const { return character_; }
    // Drops a character begun but not finished (its bytes stopped coming).
    void reset() { needed_ = 0; }

  private:
    char32_t character_ = 0;
    int needed_ = 0;  // continuation bytes still to come
    // The range the next continuation byte must fall in: narrower after
    // the leads that would otherwise give an overlong form, a surrogate or
    // a code point past U+10FFFF.
    std::uint8_t lowest_ = 0x80;
    std::uint8_t highest_ = 0xBF;
};

// A key code curses always knows (KEY_F(1), KEY_HOME, ...); nothing for one
// the PC keyboard has no key for.
std::optional<KeyEvent> DecodeKeyCode(int code);

// A CSI sequence curses did not know, given as its parameter bytes and final
// byte: the modified-key reports a terminal sends once modifyOtherKeys is on
// ("27;5;13" '~' and "13;5" 'u' are Ctrl-Enter). Nothing for any other
// sequence, which is then dropped rather than typed as characters.
std::optional<RawKey> DecodeModifiedKey(std::string_view parameters, char final);

// The keys whose codes the terminal type decides (Ctrl-Left, Ctrl-Right,
// Ctrl-End) and the sequences bound here (both Home/End pairs, Ctrl-Enter).
// Needs the terminal set up; fills at most kMaxRuntimeBindings rows.
inline constexpr int kMaxRuntimeBindings = 8;
int BindTerminalKeys(KeyBinding* out);

// Looks a code up in rows filled by BindTerminalKeys, then in the fixed ones.
std::optional<KeyEvent> DecodeKeyCode(int code, const KeyBinding* runtime, int count);

}  // namespace wrench::platform::terminal
