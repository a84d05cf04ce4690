// SPDX-License-Identifier: Apache-2.0
// The one path from the cell grid to the terminal: what a terminal type's
// terminfo entry says it understands, gathered once, and the writer that
// turns "what the terminal shows" into "what the grid holds" with those
// sequences alone. Nothing else writes to the screen, so the writer's copy of
// what is shown is the terminal's: no scrolling, no insert or delete line,
// nothing that moves cells the grid did not move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cell_grid.h"
#include "platform/console.h"
#include "platform/terminal/terminal_colours.h"

namespace wrench::platform::terminal {

// A terminfo string without its padding, in fixed storage.
struct Sequence {
    static constexpr int kCapacity = 48;
    char bytes[kCapacity] = {};
    std::uint8_t length = 0;

    bool empty() const { return length == 0; }
};

// What the writer needs of a terminal type. Filled by LoadCapabilities from
// the terminal description curses (or setupterm) has loaded.
struct TerminalCapabilities {
    // The cursor address template (cup) as terminfo has it, padding and all;
    // empty when the terminal cannot place the cursor.
    char cursorAddress[Sequence::kCapacity] = {};
    // cup is the common "CSI row;column H": formatted here, without tparm.
    bool ansiCursorAddress = false;
    Sequence clear;          // clear: home and erase the whole window
    Sequence plain;          // sgr0
    Sequence hideCursor;     // civis
    Sequence normalCursor;   // cnorm
    Sequence visibleCursor;  // cvvis
    Sequence bell;           // bel
    Sequence marginsOff;     // rmam
    Sequence marginsOn;      // smam
    // am without xenl: a character in the last column of the last line
    // scrolls the window.
    bool lastCellScrolls = false;

    Palette palette = Palette::None;
    bool canBlink = false;
    // The pieces of a cell's look (LookOf): the modes, and the colours by
    // their terminal numbers. sgr0 turns every mode off.
    Sequence bold;
    Sequence blink;
    Sequence reverse;
    Sequence foreground[16];  // setaf
    Sequence background[16];  // setab
};

// Reads the capabilities of the terminal description in force (after newterm
// or setupterm). noColour: render as a terminal without colours (NO_COLOR).
void LoadCapabilities(TerminalCapabilities& out, bool noColour);

// Loads the terminfo entry of a terminal type on its own, with no screen
// set up and nothing written anywhere, and reads its capabilities: for
// tests and fuzz targets that render without a terminal. False, with a
// message, for a type the terminfo database does not know.
bool LoadTerminalType(const char* type, bool noColour, TerminalCapabilities& out,
                      std::string& error);

// Where the written bytes go. False when they could not be written; the
// writer then forgets what the terminal shows.
class ByteSink {
  public:
    virtual bool write(const char* bytes, std::size_t count) = 0;

  protected:
    ~ByteSink() = default;
};

// One frame: the cells, where the cursor stands and how it shows
// (CursorVisibility: 0 hidden, 1 normal, 2 very visible).
// changedRows: the rows written since the last frame (all of them when
// null); only those are compared with what the terminal shows.
struct Frame {
    const CellGrid& grid;
    CursorPosition cursor;
    int visibility = 1;
    const bool* changedRows = nullptr;
};

class ScreenWriter {
  public:
    // Room for the bytes of a large part of a frame; a frame that needs more
    // is handed to the sink in several pieces, never cut short.
    static constexpr std::size_t kBufferSize = 32 * 1024;

    explicit ScreenWriter(const TerminalCapabilities& capabilities) : capabilities_(capabilities) {}

    // The terminal's window, so that its last cell is written safely.
    void setWindowSize(int rows, int columns);

    // Nothing of what the terminal shows is known any more: the next frame
    // clears the window and draws every cell.
    void forget();

    // Writes what differs between the terminal and the frame; the cursor
    // ends where the frame has it. False when the sink failed (the writer
    // has then forgotten the screen).
    bool draw(const Frame& frame, ByteSink& sink);

    // Clears the window and writes lines of plain text centred in it, the
    // cursor hidden (the notice of a window too small for the screen). The
    // screen is forgotten, so the next frame draws everything.
    bool drawNotice(const char* const* lines, int count, ByteSink& sink);

    // The bell, in the same stream as the frames.
    bool ringBell(ByteSink& sink);

    // What the writer believes the terminal shows (for tests).
    bool knowsScreen() const { return known_; }

  private:
    void drawCell(int row, int column, ScreenCell cell);
    void moveTo(CursorPosition to);
    void setVisibility(int visibility);
    void setLook(const CellLook& look);
    void resetLook();
    void putRecovery();
    void put(const char* bytes, std::size_t count);
    void put(const Sequence& sequence) { put(sequence.bytes, sequence.length); }
    bool isWindowsLastCell(int row, int column) const;
    bool flush(ByteSink& sink);

    const TerminalCapabilities& capabilities_;
    CellGrid shown_;
    bool known_ = false;
    int shownColumns_ = 0;
    int visibility_ = -1;            // -1: not known
    CursorPosition cursor_{-1, -1};  // where the terminal's cursor is; -1: not known
    // The look in force: lookKnown_ false until an sgr0 has been written.
    bool lookKnown_ = false;
    CellLook look_;
    int windowRows_ = kScreenRows;
    int windowColumns_ = kMaxColumns;

    char buffer_[kBufferSize];
    std::size_t length_ = 0;
    bool failed_ = false;    // a piece of this frame could not be written
    bool cutShort_ = false;  // a write failed; the next frame starts clean
    ByteSink* sink_ = nullptr;
};

}  // namespace wrench::platform::terminal
