// SPDX-License-Identifier: Apache-2.0
// How a cell's PC attribute looks on a terminal: sixteen colours where the
// terminal has them, bold for the bright eight where it has only eight,
// reverse for a coloured background where it has none, blink where it has
// blink; and how a cursor shape becomes a cursor visibility.
#pragma once

#include <cstdint>

#include "platform/console.h"

namespace wrench::platform::terminal {

enum class Palette : std::uint8_t {
    Sixteen,  // 16 foregrounds x 8 backgrounds
    Eight,    // bright foregrounds as bold
    None,     // no colours: reverse for a coloured background
};

// The best palette for the number of colours the terminal reports.
Palette ChoosePalette(int colours);

// The terminal's colour number of a PC colour (0..15): the PC order has blue
// and red the other way round.
int TerminalColour(int pcColour);

struct CellLook {
    char32_t glyph = U' ';
    int foreground = -1;  // terminal colour number; -1: the terminal's own
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

// canBlink: whether the terminal has blink.
CellLook LookOf(ScreenCell cell, Palette palette, bool canBlink);

// Cursor visibility: 0 hidden (first scan line 0x20), 2 for a cursor
// covering more than half the character cell (the block shape), else 1.
int CursorVisibility(CursorShape shape, bool monochrome);

}  // namespace wrench::platform::terminal
