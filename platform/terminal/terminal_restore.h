// SPDX-License-Identifier: Apache-2.0
// Putting the terminal back when the program dies of a signal. Everything the
// handler needs is prepared beforehand, so that it only calls write() and
// tcsetattr(); then the signal goes where it would have gone: to the handler
// that was there before (a sanitizer's, say), or to the default action.
#pragma once

#include <string_view>

namespace wrench::platform::terminal {

// Saves the terminal modes of fd (the terminal output) for the handlers and
// installs them for TERM, INT, HUP, QUIT, SEGV, BUS, FPE, ABRT and ILL.
// Before curses starts, so that curses keeps its own handlers out of the way.
// False when fd's modes cannot be read.
bool InstallEmergencyRestore(int fd);

// The bytes written on the way out (sgr0, cnorm, rmkx, rmcup, ...), once the
// terminal description is known and again whenever the window's size
// changes; padding is left out. Kept only up to a fixed size.
void SetRestoreSequence(std::string_view sequence);

// Whether tigetstr gave a string the terminal has: neither missing (null),
// nor no string capability ((char*)-1), nor empty.
inline bool IsCapability(const char* value) {
    return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != 0;
}

// Appends a terminfo string without its $<..> padding to out (of capacity
// bytes, holding length); returns the new length.
int AppendWithoutPadding(const char* capability, char* out, int length, int capacity);

// Puts the previous signal handling back; the handlers do nothing more.
void RemoveEmergencyRestore();

// What a handler does: writes the restore sequence and sets the saved modes.
// Async-signal-safe.
void RestoreTerminalNow();

}  // namespace wrench::platform::terminal
