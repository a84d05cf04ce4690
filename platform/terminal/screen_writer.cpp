// SPDX-License-Identifier: Apache-2.0
#include "platform/terminal/screen_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/descriptor.h"
#include "platform/terminal/curses.h"
#include "platform/terminal/terminal_restore.h"
#include "platform/utf8.h"

// term.h would bring its capability macros (bell, clear, lines, ...), which
// rewrite any name they match; only these are needed of it.
struct term;
// Loads a terminal type's capabilities through terminfo and draws frames with them, sending just
// what differs from what the terminal is believed to show. LoadCapabilities fills the table from
// the current terminfo entry; ScreenWriter then keeps a copy of the shown cells, cursor, look and
// visibility. Its drawing steps queue bytes through put, and flush hands them to the sink.
// Whenever that remembered state may no longer hold, forget makes the next draw clear and repaint
// everything.
extern "C" int setupterm(const char* type, int fd, int* result);
extern "C" term* set_curterm(term* terminal);
extern "C" int del_curterm(term* terminal);

namespace wrench::platform::terminal {

namespace {

// A sequence that does not fit is stored as empty rather than cut, since half an escape sequence
// would garble the screen; users of the table test for empty where it matters.
void SetSequence(Sequence& out, const char* capability) {
    char bytes[256];
    const int length = AppendWithoutPadding(capability, bytes, 0, sizeof bytes);
    if (length > Sequence::kCapacity) {
        out.length = 0;
        return;
    }
    std::memcpy(out.bytes, bytes, static_cast<std::size_t>(length));
    out.length = static_cast<std::uint8_t>(length);
}

// tigetstr answers null or (char*)-1 when there is no such string, so the value is tested before
// it is read as text. The length is cleared first, which leaves an absent capability empty.
void SetNamed(Sequence& out, const char* name) {
    const char* value = tigetstr(name);
    out.length = 0;
    if (IsCapability(value)) SetSequence(out, value);
}

bool ExpandsTo(const char* cup, int row, int column, std::string_view expected) {
    char bytes[64];
    const int length = AppendWithoutPadding(tiparm(cup, row, column), bytes, 0, sizeof bytes);
    return std::string_view(bytes, static_cast<std::size_t>(length)) == expected;
}

// Appends the decimal digits of a value of 1 to 999.
char* AppendNumber(char* out, int value) {
    // Each test looks at the whole value, so inner zeros survive: 105 gives '1', then 105 / 10 %
    // 10 = 0, then '5'.
    if (value >= 100) *out++ = static_cast<char>('0' + value / 100);
    if (value >= 10) *out++ = static_cast<char>('0' + value / 10 % 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

constexpr bool SameCursor(CursorPosition a, CursorPosition b) {
    return a.row == b.row && a.column == b.column;
}

}  // namespace

void LoadCapabilities(TerminalCapabilities& out, bool noColour) {
    out = TerminalCapabilities{};
    const char* cup = tigetstr("cup");
    // The strict comparison leaves room for the NUL that strcpy adds.
    if (IsCapability(cup) && std::strlen(cup) < sizeof out.cursorAddress) {
        std::strcpy(out.cursorAddress, cup);
        // The samples cover one, two and three digits and the step from terminfo's zero-based
        // positions to one-based ones (12, 34 becomes 13;35). If all match, moveTo can build the
        // sequence itself without tiparm.
        out.ansiCursorAddress = ExpandsTo(cup, 0, 0, "\033[1;1H") &&
                                ExpandsTo(cup, 12, 34, "\033[13;35H") &&
                                ExpandsTo(cup, 124, 9, "\033[125;10H");
    }
    SetNamed(out.clear, "clear");
    SetNamed(out.plain, "sgr0");
    SetNamed(out.hideCursor, "civis");
    SetNamed(out.normalCursor, "cnorm");
    SetNamed(out.visibleCursor, "cvvis");
    SetNamed(out.bell, "bel");
    SetNamed(out.marginsOff, "rmam");
    SetNamed(out.marginsOn, "smam");
    // With am but without xenl, a terminal wraps as soon as the last column is filled, and in the
    // bottom row that scrolls the window.
    out.lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    SetNamed(out.bold, "bold");
    SetNamed(out.blink, "blink");
    SetNamed(out.reverse, "rev");
    out.canBlink = !out.blink.empty();

    const char* setaf = tigetstr("setaf");
    const char* setab = tigetstr("setab");
    const int colours = tigetnum("colors");
    const bool canColour = !noColour && IsCapability(setaf) && IsCapability(setab);
    out.palette = canColour ? ChoosePalette(colours) : Palette::None;
    // Palette::None gives a count of 0, so setaf and setab, which may not be strings then, are not
    // expanded.
    const int count = out.palette == Palette::Sixteen ? 16 : out.palette == Palette::Eight ? 8 : 0;
    for (int colour = 0; colour < count; ++colour) {
        SetSequence(out.foreground[colour], tiparm(setaf, colour));
        SetSequence(out.background[colour], tiparm(setab, colour));
    }
}

bool LoadTerminalType(const char* type, bool noColour, TerminalCapabilities& out,
                      std::string& error) {
    // The size and the output of the description are never used: /dev/null
    // keeps setupterm away from whatever terminal the caller has. The
    // description is freed once read, and the one in force before put back.
    term* previous = set_curterm(nullptr);
    int status = 0;
    {
        const Descriptor null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        int result = 0;
        // Passing a result pointer makes setupterm return its failure; with a null one it would
        // print a message and exit the process.
        status = setupterm(type, null.get(), &result);
    }
    // Must run before the previous description is put back, because the tiget calls read the
    // current one.
    if (status == 0) LoadCapabilities(out, noColour);
    term* loaded = set_curterm(previous);
    if (loaded != nullptr) del_curterm(loaded);
    if (status != 0) {
        error = std::string("unknown terminal type ") + type;
        return false;
    }
    return true;
}

void ScreenWriter::setWindowSize(int rows, int columns) {
    windowRows_ = rows;
    windowColumns_ = columns;
}

// The -1 values match no real position or visibility, so the next moveTo and setVisibility send
// their sequences instead of skipping them.
void ScreenWriter::forget() {
    known_ = false;
    lookKnown_ = false;
    cursor_ = {-1, -1};
    visibility_ = -1;
}

bool ScreenWriter::draw(const Frame& frame, ByteSink& sink) {
    sink_ = &sink;
    failed_ = false;
    length_ = 0;
    const CellGrid& grid = frame.grid;
    const int columns = grid.columns();
    const bool whole = !known_ || columns != shownColumns_;
    if (whole) {
        putRecovery();
        resetLook();
        put(capabilities_.clear);
        // The clear capability also homes the cursor.
        cursor_ = {0, 0};
        shown_.setColumns(columns);
        shownColumns_ = columns;
        known_ = true;
    }
    for (int row = 0; row < kScreenRows; ++row) {
        // Unmarked rows are not even compared, so a caller that supplies changedRows has to mark
        // every row it altered. A null pointer means all rows are compared.
        if (!whole && frame.changedRows != nullptr && !frame.changedRows[row]) continue;
        const ScreenCell* want = grid.cells() + row * columns;
        ScreenCell* have = shown_.cells() + row * columns;
        for (int column = 0; column < columns; ++column) {
            if (!whole && have[column] == want[column]) continue;
            drawCell(row, column, want[column]);
            // Recorded before the bytes are known to have arrived; the forget after a failed flush
            // makes up for that.
            have[column] = want[column];
        }
    }
    moveTo({std::clamp(frame.cursor.row, 0, kScreenRows - 1),
            std::clamp(frame.cursor.column, 0, columns - 1)});
    setVisibility(frame.visibility);
    const bool written = flush(sink);
    if (!written) forget();
    return written;
}

bool ScreenWriter::drawNotice(const char* const* lines, int count, ByteSink& sink) {
    sink_ = &sink;
    failed_ = false;
    length_ = 0;
    putRecovery();
    resetLook();
    put(capabilities_.clear);
    cursor_ = {0, 0};
    // A window of 24 rows puts the first line in row 11, counted from 0.
    const int top = std::max(0, windowRows_ / 2 - 1);
    for (int i = 0; i < count && top + i < windowRows_; ++i) {
        const int length = static_cast<int>(std::strlen(lines[i]));
        // In 80 columns a line of 20 starts at column 30; one wider than the window starts at 0
        // and is cut at the right edge.
        const int column = std::max(0, (windowColumns_ - length) / 2);
        moveTo({top + i, column});
        put(lines[i], static_cast<std::size_t>(std::min(length, windowColumns_ - column)));
        // An unknown position forces the next line to be addressed explicitly.
        cursor_ = {-1, -1};
    }
    setVisibility(0);
    const bool written = flush(sink);
    // Done even on success: shown_ does not hold the notice, so the next draw must start with a
    // clear.
    forget();
    return written;
}

bool ScreenWriter::ringBell(ByteSink& sink) {
    sink_ = &sink;
    failed_ = false;
    length_ = 0;
    if (capabilities_.bell.empty())
        put("\a", 1);
    else
        put(capabilities_.bell);
    return flush(sink);
}

// After a write that failed part way, the terminal may be inside an escape
// sequence: CAN ends it. A character cut short is ended by the next byte,
// and the clear that follows wipes whatever it showed.
void ScreenWriter::putRecovery() {
    if (!cutShort_) return;
    put("\x18", 1);
    cutShort_ = false;
}

bool ScreenWriter::isWindowsLastCell(int row, int column) const {
    return row == windowRows_ - 1 && column == windowColumns_ - 1;
}

void ScreenWriter::drawCell(int row, int column, ScreenCell cell) {
    const bool scrolls = capabilities_.lastCellScrolls && isWindowsLastCell(row, column);
    // Without a way to keep the margin from wrapping, the last cell stays
    // as it is rather than scroll the whole window.
    if (scrolls && capabilities_.marginsOff.empty()) return;
    const CellLook look = LookOf(cell, capabilities_.palette, capabilities_.canBlink);
    moveTo({row, column});
    setLook(look);
    if (scrolls) put(capabilities_.marginsOff);
    char glyph[kMaxUtf8Bytes];
    put(glyph, EncodeUtf8(look.glyph, glyph));
    if (scrolls) put(capabilities_.marginsOn);
    // In the last column the terminal holds the cursor there until the next
    // character; where it stands then differs between terminals.
    cursor_ =
        column + 1 < windowColumns_ ? CursorPosition{row, column + 1} : CursorPosition{-1, -1};
}

void ScreenWriter::moveTo(CursorPosition to) {
    if (SameCursor(cursor_, to)) return;
    if (capabilities_.ansiCursorAddress) {
        char bytes[16] = {'\033', '['};
        char* end = bytes + 2;
        // Row 12, column 34 gives "13;35" between the bracket and 'H'; the home position needs no
        // numbers, as both default to 1.
        if (to.row != 0 || to.column != 0) {
            end = AppendNumber(end, to.row + 1);
            *end++ = ';';
            end = AppendNumber(end, to.column + 1);
        }
        *end++ = 'H';
        put(bytes, static_cast<std::size_t>(end - bytes));
    } else {
        char bytes[64];
        const int length = AppendWithoutPadding(
            tiparm(capabilities_.cursorAddress, to.row, to.column), bytes, 0, sizeof bytes);
        put(bytes, static_cast<std::size_t>(length));
    }
    cursor_ = to;
}

void ScreenWriter::setVisibility(int visibility) {
    if (visibility == visibility_) return;
    if (visibility == 0)
        put(capabilities_.hideCursor);
    else
        put(capabilities_.normalCursor);
    // cvvis only changes how a shown cursor looks (on tmux it is not even
    // told to show): the normal one comes first.
    if (visibility == 2) put(capabilities_.visibleCursor);
    visibility_ = visibility;
}

void ScreenWriter::resetLook() {
    put(capabilities_.plain);
    look_ = CellLook{};
    lookKnown_ = true;
}

// Only what changes is sent; a mode that has to go off takes sgr0, which
// takes the colours with it.
void ScreenWriter::setLook(const CellLook& look) {
    const bool modeGoesOff = (look_.bold && !look.bold) || (look_.blink && !look.blink) ||
                             (look_.reverse && !look.reverse);
    // A negative colour stands for the terminal's default, which is reached here through sgr0.
    const bool colourGoesBack = (look.foreground < 0 && look_.foreground >= 0) ||
                                (look.background < 0 && look_.background >= 0);
    // resetLook also empties look_, so the comparisons below send again whatever is still wanted.
    // Going from bold red to plain red sends sgr0 and then red.
    if (!lookKnown_ || modeGoesOff || colourGoesBack) resetLook();
    if (look.bold && !look_.bold) put(capabilities_.bold);
    if (look.blink && !look_.blink) put(capabilities_.blink);
    if (look.reverse && !look_.reverse) put(capabilities_.reverse);
    if (look.foreground >= 0 && look.foreground != look_.foreground)
        put(capabilities_.foreground[look.foreground]);
    if (look.background >= 0 && look.background != look_.background)
        put(capabilities_.background[look.background]);
    look_ = look;
}

void ScreenWriter::put(const char* bytes, std::size_t count) {
    // A full buffer goes out in the middle of a frame, which is why each public drawing call sets
    // sink_ before it queues anything. One piece must itself fit in the buffer.
    if (length_ + count > sizeof buffer_ && !flush(*sink_)) return;
    // After a failed write the rest of the frame is dropped, so nothing follows the gap.
    if (failed_) return;
    std::memcpy(buffer_ + length_, bytes, count);
    length_ += count;
}

bool ScreenWriter::flush(ByteSink& sink) {
    if (failed_) {
        length_ = 0;
        return false;
    }
    if (length_ == 0) return true;
    const bool written = sink.write(buffer_, length_);
    length_ = 0;
    // failed_ lasts until the next public call resets it, while cutShort_ stays set until
    // putRecovery has queued the CAN.
    if (!written) failed_ = cutShort_ = true;
    return written;
}

}  // namespace wrench::platform::terminal
