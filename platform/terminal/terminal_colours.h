// How a cell's PC attribute looks on a terminal: colour pairs, bold for the
// bright eight where the terminal has only eight colours, blink where it has
// blink; and how a cursor shape becomes a curses cursor visibility.
#pragma once

#include <cstdint>

#include "platform/console.h"

namespace wrench::platform::terminal {

enum class Palette : std::uint8_t {
    Sixteen,  // 16 foregrounds x 8 backgrounds, one pair each
    Eight,    // bright foregrounds as bold
    None,     // no colours: reverse for a coloured background
};

// The best palette for what the terminal reports (COLORS, COLOR_PAIRS).
Palette ChoosePalette(bool hasColours, int colours, int pairs);

// The curses colour number of a PC colour (0..15): the PC order has blue
// and red the other way round.
int CursesColour(int pcColour);

// The colour pairs a palette uses, numbered 1..count, each with its curses
// foreground and background.
struct PairColours {
    int foreground;
    int background;
};
int PairCount(Palette palette, int pairs);
PairColours PairColoursOf(Palette palette, int pairs, int pair);

struct CellLook {
    char32_t glyph = U' ';
    int pair = 0;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

// pairs is the terminal's COLOR_PAIRS, canBlink whether it has blink.
CellLook LookOf(ScreenCell cell, Palette palette, int pairs, bool canBlink);

// curs_set level: 0 hidden (first scan line 0x20), 2 for a cursor covering
// more than half the character cell (the block shape), else 1.
int CursorVisibility(CursorShape shape, bool monochrome);

}  // namespace wrench::platform::terminal
