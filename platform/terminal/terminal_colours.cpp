#include "platform/terminal/terminal_colours.h"

#include "platform/cp437.h"

namespace wrench::platform::terminal {

namespace {

constexpr int kSixteenPairs = 16 * 8;
constexpr int kEightPairs = 8 * 8;

// On a terminal with exactly 64 pairs the combination black on black has no
// pair of its own (pair 0 is the terminal's default colours): it is drawn as
// a blank in light grey on black, which looks the same.
constexpr int kLightGreyOnBlack = 7;

int EightPairIndex(int foreground, int background) {
    return background * 8 + foreground;
}

}  // namespace

Palette ChoosePalette(bool hasColours, int colours, int pairs) {
    if (!hasColours) return Palette::None;
    if (colours >= 16 && pairs > kSixteenPairs) return Palette::Sixteen;
    if (colours >= 8 && pairs >= kEightPairs) return Palette::Eight;
    return Palette::None;
}

int CursesColour(int pcColour) {
    return AnsiColourOf(pcColour) + (pcColour & 8);
}

int PairCount(Palette palette, int pairs) {
    switch (palette) {
        case Palette::Sixteen:
            return kSixteenPairs;
        case Palette::Eight:
            return pairs > kEightPairs ? kEightPairs : kEightPairs - 1;
        case Palette::None:
            break;
    }
    return 0;
}

PairColours PairColoursOf(Palette palette, int pairs, int pair) {
    if (palette == Palette::Sixteen) {
        int index = pair - 1;
        return {CursesColour(index % 16), CursesColour(index / 16)};
    }
    int index = pairs > kEightPairs ? pair - 1 : pair;
    return {CursesColour(index % 8), CursesColour(index / 8)};
}

CellLook LookOf(ScreenCell cell, Palette palette, int pairs, bool canBlink) {
    CellLook look;
    look.glyph = Cp437ToUnicode(cell.character);
    int foreground = cell.attribute & 0x0F;
    int background = (cell.attribute >> 4) & 0x07;
    look.blink = canBlink && (cell.attribute & 0x80) != 0;
    switch (palette) {
        case Palette::Sixteen:
            look.pair = 1 + background * 16 + foreground;
            break;
        case Palette::Eight: {
            look.bold = (foreground & 8) != 0;
            int index = EightPairIndex(foreground & 7, background);
            if (pairs > kEightPairs) {
                look.pair = 1 + index;
            } else if (index == 0) {
                look.pair = kLightGreyOnBlack;
                if (!look.bold) look.glyph = U' ';
            } else {
                look.pair = index;
            }
            break;
        }
        case Palette::None:
            look.bold = (foreground & 8) != 0;
            look.reverse = background != 0;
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
