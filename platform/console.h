// SPDX-License-Identifier: Apache-2.0
// The text screen as storage: 25 rows of 80 (or 40) cells, each a code page 437
// character and a PC attribute. Whatever is written into a cell is given back
// exactly; a back end only renders it.
#pragma once

#include <cstdint>

namespace wrench::platform {

struct ScreenCell {
    std::uint8_t character = 0x20;
    std::uint8_t attribute = 0x07;
    friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// A PC colour 0..7 (black, blue, green, cyan, red, magenta, brown, light grey)
// as its ANSI number (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int AnsiColourOf(int pcColour) {
    constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsiOfPc[pcColour & 7];
}

inline constexpr int kScreenRows = 25;
inline constexpr int kMaxColumns = 80;
inline constexpr int kNarrowColumns = 40;
inline constexpr int kMaxCells = kScreenRows * kMaxColumns;

// Video modes as the runtime knows them: 0 and 1 are 40-column colour text,
// 2 and 3 80-column colour text, 7 monochrome text.
inline constexpr int kMode40Colour = 1;
inline constexpr int kMode80Colour = 3;
inline constexpr int kModeMonochrome = 7;

constexpr int ColumnsOfMode(int mode) {
    return mode == 0 || mode == kMode40Colour ? kNarrowColumns : kMaxColumns;
}

struct CursorPosition {
    int row = 0;     // from 0
    int column = 0;  // from 0
};

struct CursorShape {
    std::uint8_t first = 6;  // first scan line; 0x20 hides the cursor
    std::uint8_t last = 7;
};

class Console {
  public:
    virtual ~Console() = default;

    virtual int videoMode() const = 0;
    virtual int activePage() const = 0;
    // Setting a text mode clears the screen and fixes the number of columns.
    virtual void setVideoMode(int mode) = 0;
    virtual int columns() const = 0;

    virtual CursorPosition cursorPosition() const = 0;
    virtual void setCursorPosition(CursorPosition position) = 0;
    virtual CursorShape cursorShape() const = 0;
    virtual void setCursorShape(CursorShape shape) = 0;

    // Cell runs by cell index (row * columns + column). The caller keeps
    // first + count within columns() * 25.
    virtual void readCells(int first, int count, ScreenCell* out) const = 0;
    virtual void writeCells(int first, int count, const ScreenCell* cells) = 0;

    // Whole-screen transfers: columns() * 25 cells in one piece.
    void copyScreenOut(ScreenCell* out) const { readCells(0, columns() * kScreenRows, out); }
    void copyScreenIn(const ScreenCell* cells) { writeCells(0, columns() * kScreenRows, cells); }

    // Make what was written visible now (a terminal renders lazily otherwise,
    // before it waits for a key).
    virtual void present() {}
};

}  // namespace wrench::platform
