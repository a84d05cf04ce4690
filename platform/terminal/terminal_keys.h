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
