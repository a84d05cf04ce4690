// SPDX-License-Identifier: Apache-2.0
#include "platform/terminal/terminal_colours.h"

#include "platform/cp437.h"

namespace wrench::platform::terminal {

// Reduces PC text attributes and cursor shapes to what a terminal can show. The palette chosen
// here from the colour count steers LookOf, which splits an attribute into foreground (bits 0 to
// 3), background (bits 4 to 6) and blink (bit 7). Nothing here keeps state.
Palette ChoosePalette(int colours) {
    if (colours >= 16) return Palette::Sixteen;
    if (colours >= 8) return Palette::Eight;
    return Palette::None;
}

int TerminalColour(int pcColour) {
    return AnsiColourOf(pcColour) + (pcColour & 8);
}

CellLook LookOf(ScreenCell cell, Palette palette, bool canBlink) {
    CellLook look;
    look.glyph = Cp437ToUnicode(cell.character);
    const int foreground = cell.attribute & 0x0F;
    const int background = (cell.attribute >> 4) & 0x07;
    look.blink = canBlink && (cell.attribute & 0x80) != 0;
    switch (palette) {
        case Palette::Sixteen:
            look.foreground = TerminalColour(foreground);
            look.background = TerminalColour(background);
            break;
        case Palette::Eight:
            look.bold = (foreground & 8) != 0;
            // Brightness has moved into bold, so only the base colour is looked up: foreground 14
            // gives bold and PC colour 6.
            look.foreground = TerminalColour(foreground & 7);
            look.background = TerminalColour(background);
            break;
        case Palette::None:
            look.bold = (foreground & 8) != 0;
            look.reverse = background != 0;
            // Black on black hides its character; plain text would show it.
            if (foreground == 0 && background == 0) look.glyph = U' ';
            break;
    }
    return look;
}

int CursorVisibility(CursorShape shape, bool monochrome) {
    if (shape.first & 0x20) return 0;
    int cellHeight = monochrome ? 14 : 8;
    int shown = shape.last - shape.first + 1;
    // A first line below the last wraps round on the adapter: a large cursor.
    if (shown <= 0 || shown * 2 > cellHeight) return 2;
    return 1;
}

}  // namespace wrench::platform::terminal
