// SPDX-License-Identifier: Apache-2.0
#include "platform/teletype.h"

#include <cstring>

#include "platform/cell_grid.h"

namespace wrench::platform {

// Turns a byte stream into cells and cursor moves on the console, and builds line input with echo
// on top of it. Output, echo included, goes through put, whose result says whether a new row was
// started; writeRows counts those results for a pager. The cursor lives in the console, not here,
// so each step reads it afresh.
void Teletype::write(const char* text) {
    write(text, std::strlen(text));
}

void Teletype::write(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) put(static_cast<std::uint8_t>(text[i]));
    console_.present();
}

std::size_t Teletype::writeRows(const char* text, std::size_t length, int& rows) {
    std::size_t written = 0;
    while (written < length && rows > 0) {
        // The byte that ends a row counts as written, so a caller resuming at the returned offset
        // does not repeat it.
        if (put(static_cast<std::uint8_t>(text[written++]))) --rows;
    }
    console_.present();
    return written;
}

bool Teletype::put(std::uint8_t character) {
    CursorPosition at = console_.cursorPosition();
    switch (character) {
        case '\r':
            at.column = 0;
            console_.setCursorPosition(at);
            return false;
        case '\n':
            newLine();
            return true;
        case '\b':
            if (at.column > 0) --at.column;
            console_.setCursorPosition(at);
            return false;
        case '\a':
            return false;
        case '\t':
            return tab();
        default:
            return draw(character);
    }
}

bool Teletype::draw(std::uint8_t character) {
    CursorPosition at = console_.cursorPosition();
    ScreenCell cell{character, kAttribute};
    console_.writeCells(at.row * console_.columns() + at.column, 1, &cell);
    // The wrap happens at once, not at the next character: a line that exactly fills the row and
    // then sends CR LF leaves an empty row below it.
    if (++at.column >= console_.columns()) {
        newLine();
        return true;
    }
    console_.setCursorPosition(at);
    return false;
}

// Blanks up to the next tab stop, every eight columns, as a console shows a
// tab; true when that ended the row.
bool Teletype::tab() {
    constexpr int kTabStop = 8;
    // At least one blank is drawn: column 5 gets three, and column 8, already a stop, gets eight
    // up to column 16.
    do {
        if (draw(' ')) return true;
    } while (console_.cursorPosition().column % kTabStop != 0);
    return false;
}

void Teletype::newLine() {
    CursorPosition at = console_.cursorPosition();
    at.column = 0;
    if (at.row + 1 >= kScreenRows) {
        scrollUp();
        at.row = kScreenRows - 1;
    } else {
        ++at.row;
    }
    console_.setCursorPosition(at);
}

void Teletype::scrollUp() {
    CellGrid screen;
    screen.copyFrom(console_);
    screen.scrollUp(0, kScreenRows - 1, {0x20, kAttribute});
    screen.copyTo(console_);
}

std::size_t Teletype::readLine(char* buffer, std::size_t capacity) {
    std::size_t length = 0;
    // An end-of-input key on an empty line is ignored here: the read starts again.
    while (!readLineOrEnd(buffer, capacity, length)) {
    }
    return length;
}

bool Teletype::readLineOrEnd(char* buffer, std::size_t capacity, std::size_t& length) {
    constexpr std::uint8_t kCtrlD = 0x04;
    constexpr std::uint8_t kCtrlZ = 0x1A;
    length = 0;
    for (;;) {
        const std::uint8_t c = WaitForKey(console_, keyboard_, interrupts_).character;
        if (c == '\r' || c == '\n') break;
        if ((c == kCtrlD || c == kCtrlZ) && length == 0) {
            if (capacity > 0) buffer[0] = 0;
            return false;
        }
        if (c == '\b') {
            if (length > 0) {
                --length;
                write("\b \b", 3);
            }
            continue;
        }
        // One place is kept for the NUL, so a capacity of 4 takes three characters; further ones
        // are dropped without echo.
        if (c < 0x20 || length + 1 >= capacity) continue;
        buffer[length++] = static_cast<char>(c);
        // Not presented here; the next WaitForKey does that before it blocks.
        put(c);
    }
    if (capacity > 0) buffer[length] = 0;
    write("\r\n", 2);
    return true;
}

KeyEvent WaitForKey(Console& console, Keyboard& keyboard, Interrupts& interrupts) {
    for (;;) {
        console.present();
        const RawKey key = keyboard.readKey();
        if (key.kind == RawKey::Kind::Key) return key.event;
        interrupts.raiseBreak();
    }
}

}  // namespace wrench::platform
